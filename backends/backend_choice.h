#pragma once

#include <string>

#include "library/media_file.h"

namespace lorvane {

// Which back end plays a record: the system player for device-library items, and for video
// files it can decode when hardware acceleration is on; our engine for everything else.
struct BackendChoice {
    bool system = false;
    std::string reason;
};

// Probes the file (a blocking read of its tracks) only when the answer depends on it.
BackendChoice chooseBackend(const MediaFile& file, bool hardwareAcceleration);

}  // namespace lorvane
