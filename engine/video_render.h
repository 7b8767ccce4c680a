#pragma once

#include <cstdint>

namespace lorvane {

// Where the engine draws its planar YUV 4:2:0 pictures. Implementations live with the outputs.
class VideoRender {
  public:
    virtual ~VideoRender() = default;

    // Draws one picture: the luma plane is stride x height bytes, each chroma plane
    // (stride / 2) x (height / 2). All-null planes with zero sizes redraw the current picture.
    virtual void draw(const uint8_t* luma, const uint8_t* blueDifference,
                      const uint8_t* redDifference, uint32_t width, uint32_t height,
                      uint32_t stride) = 0;
    // Shows what draw drew.
    virtual void present() = 0;
};

}  // namespace lorvane
