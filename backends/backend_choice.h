#pragma once

#include <string>

#include "backends/media_location.h"
#include "library/media_file.h"

namespace lorvane {

// Which back end plays a record: the system player for video files it can decode when hardware
// acceleration is on; our engine for everything else. A device-library item is judged as the
// file behind it, so a song plays alike from Music and from Documents (equalizer included).
struct BackendChoice {
    bool system = false;
    std::string reason;
};

// Probes the file (a blocking read of its tracks) only when the answer depends on it.
BackendChoice chooseBackend(const MediaFile& file, bool hardwareAcceleration,
                            const LibraryKeyResolver& resolver = {});

}  // namespace lorvane
