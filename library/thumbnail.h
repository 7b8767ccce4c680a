#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "library/media_file.h"

namespace lorvane {

// The library's preview size: 80 x 45 points at a scale of 2.
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 90;

// An opaque thumbnail of an RGBA picture: scaled to fit, centred, on black.
Image makeThumbnail(const uint8_t* rgba, int width, int height, int targetWidth = kThumbnailWidth,
                    int targetHeight = kThumbnailHeight);

// A picture file (JPEG, PNG, ...) decoded to RGBA; nothing when it does not load.
std::optional<Image> loadImageFile(const std::string& path);

}  // namespace lorvane
