#pragma once

#include <string>
#include <vector>

namespace lorvane {

// `lorvane play FILE|URL... [options]`: plays the sources as one playlist through the player
// session to its end (0), until interrupted (128 + the signal), or fails with the alert's text
// on standard error (1) when nothing could be played.
int playCommand(const std::vector<std::string>& arguments);

}  // namespace lorvane
