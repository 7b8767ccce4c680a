#pragma once

#include <string>
#include <vector>

namespace lorvane {

// `lorvane play FILE|URL [--audio-out=device|null|PATH.wav] [--eq=PRESET|g1,...,g10]`: plays the
// source to its end (0), until interrupted (130), or fails with one line on standard error.
int playCommand(const std::vector<std::string>& arguments);

}  // namespace lorvane
