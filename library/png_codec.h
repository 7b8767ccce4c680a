#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "library/media_file.h"

namespace lorvane {

// Pictures as PNG data, through FFmpeg's codec. Empty or nothing on failure.
std::vector<uint8_t> encodePng(const Image& image);
std::optional<Image> decodePng(const std::vector<uint8_t>& data);

}  // namespace lorvane
