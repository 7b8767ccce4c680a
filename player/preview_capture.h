#pragma once

#include <functional>
#include <optional>
#include <string>

#include "library/media_file.h"

namespace lorvane {

// The source a record plays: its file, or for a ".stream" file the address it holds.
std::string playableSource(const std::string& filename);

// The preview of a video at a resume point: the source opened a second time, sought to
// `position` x `duration` (whole seconds) and its first picture there made a thumbnail. Nothing
// when the source cannot be opened, has no video, or yields no picture, or when `interrupt`
// answers true during a read that waits (a network source that went silent).
std::optional<Image> capturePreview(const std::string& source, double position, double duration,
                                    std::function<bool()> interrupt = {});

}  // namespace lorvane
