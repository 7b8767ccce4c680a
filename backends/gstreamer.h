#pragma once

#include <string>

namespace lorvane {

// Initialises GStreamer once per process; false (with one line on standard error) when it
// cannot be.
bool initGStreamer();

// A URI for playbin and the discoverer: addresses stay, paths become file URIs.
std::string gstreamerUri(const std::string& location);

}  // namespace lorvane
