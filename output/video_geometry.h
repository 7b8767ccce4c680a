#pragma once

#include <array>
#include <cstdint>

#include "engine/video_render.h"

namespace lorvane {

// Where the picture's quad lies in clip space and which part of the textures it shows, as a
// four-vertex triangle strip: bottom left, bottom right, top left, top right.
struct VideoGeometry {
    std::array<float, 8> positions = {-1, -1, 1, -1, -1, 1, 1, 1};
    std::array<float, 8> textureCoordinates = {0, 1, 1, 1, 0, 0, 1, 0};

    // Fit (bars) or fill (cropped) a width x height picture whose rows are `stride` bytes long
    // into a view of the given size, as `shape` says it is seen: its samples' aspect ratio and
    // its turn. A 1440 x 1080 picture with square samples counts as 16:9.
    static VideoGeometry compute(uint32_t width, uint32_t height, uint32_t stride,
                                 uint32_t viewWidth, uint32_t viewHeight, bool fill,
                                 const PictureShape& shape = {});
};

}  // namespace lorvane
