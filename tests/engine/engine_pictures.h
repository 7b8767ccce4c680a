#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/deinterlacer.h"
#include "engine/video_render.h"

namespace lorvane::test {

// Plays the test clip `name` on the engine into `render` (sound at a device's pace, nowhere)
// until `enough` holds or the clip ends; false when it does not load or never gets there.
bool playPictures(const std::string& name, const std::shared_ptr<VideoRender>& render,
                  const std::function<bool()>& enough,
                  Deinterlacing deinterlacing = Deinterlacing::Automatic);

}  // namespace lorvane::test
