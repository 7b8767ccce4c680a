#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lorvane {

// One I420 picture in the layout VideoRender::draw takes: luma rows of `stride` bytes, chroma
// rows of exactly stride / 2 bytes.
struct I420Picture {
    std::array<const uint8_t*, 3> planes = {};
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
};

// Brings decoder planes into that layout. Decoders round each plane's stride up on its own (an
// odd width of 161 gives luma rows of 164 bytes and chroma rows of 84, not 82), and drawing such
// chroma with half the luma stride shears it; those planes are copied into tight rows here.
class TightPlanes {
  public:
    // The source planes themselves when their strides already fit, else copies held by this
    // object until the next call. Chroma has (height + 1) / 2 rows of (width + 1) / 2 samples.
    I420Picture pack(const std::array<const uint8_t*, 3>& planes, const std::array<int, 3>& strides,
                     uint32_t width, uint32_t height);

  private:
    std::array<std::vector<uint8_t>, 3> bytes_;
};

}  // namespace lorvane
