/*
 * Checks whether three decoder planes already have chroma strides of exactly half the luma stride,
 * and otherwise copies them row by row into buffers kept between calls. The returned picture only
 * points at memory, either the caller's planes or these buffers, so it is valid no longer than
 * they are.
 */
#include "backends/tight_planes.h"

#include <cstring>

namespace lorvane {

I420Picture TightPlanes::pack(const std::array<const uint8_t*, 3>& planes,
                              const std::array<int, 3>& strides, uint32_t width, uint32_t height) {
    const uint32_t chromaWidth = (width + 1) / 2;
    const auto luma = static_cast<uint32_t>(strides[0]);
    // Strides 164, 84, 84 at width 161 fail, since 84 is not 82. The copy then has luma rows of
    // 162 bytes and chroma rows of 81.
    const bool fits = strides[0] > 0 && luma % 2 == 0 && luma >= width &&
                      strides[1] == strides[0] / 2 && strides[2] == strides[0] / 2 &&
                      luma / 2 >= chromaWidth;
    if (fits) {
        return {planes, width, height, luma};
    }
    // An even stride, so that half of it still holds the last chroma sample of an odd width.
    const uint32_t stride = chromaWidth * 2;
    const uint32_t chromaRows = (height + 1) / 2;
    I420Picture picture;
    picture.width = width;
    picture.height = height;
    picture.stride = stride;
    for (std::size_t i = 0; i < 3; ++i) {
        const uint32_t rowBytes = i == 0 ? stride : stride / 2;
        const uint32_t copied = i == 0 ? width : chromaWidth;
        const uint32_t rows = i == 0 ? height : chromaRows;
        auto& bytes = bytes_[i];
        bytes.assign(static_cast<std::size_t>(rowBytes) * rows, 0);
        for (uint32_t row = 0; row < rows; ++row) {
            uint8_t* target = bytes.data() + static_cast<std::size_t>(row) * rowBytes;
            // The offset is computed signed, so a negative source stride steps backwards through
            // memory.
            std::memcpy(target, planes[i] + static_cast<std::ptrdiff_t>(row) * strides[i], copied);
            // Repeat the last sample into the padding, as a filtering edge would.
            if (copied < rowBytes && copied > 0) {
                std::memset(target + copied, target[copied - 1], rowBytes - copied);
            }
        }
        picture.planes[i] = bytes.data();
    }
    return picture;
}

}  // namespace lorvane
