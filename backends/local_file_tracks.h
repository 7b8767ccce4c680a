#pragma once

#include <optional>
#include <string>

#include "backends/playable_probe.h"

namespace lorvane {

// The tracks of a file on disk as the system player's probe would name them, read by FFmpeg from
// the container's header instead of by a GStreamer pipeline brought to its preroll (which costs
// as much as the start of the playback itself), and plug-ins looked up in GStreamer's registry.
// Only for what the system player may take: a QuickTime-family file (MP4, MOV, M4V, 3GP) whose
// every track is a codec it plays. Anything else, or a file FFmpeg cannot open: nothing, and the
// caller asks the probe (whose reasons name the caps GStreamer sees).
std::optional<AssetTracks> readLocalFileTracks(const std::string& path);

}  // namespace lorvane
