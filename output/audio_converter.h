#pragma once

#include <cstdint>
#include <vector>

namespace lorvane {

// Converts the engine's four sample layouts (16-bit or float, interleaved or planar) to
// interleaved float, the format the equalizer and the devices work in.
class AudioConverter {
  public:
    void configure(uint32_t layout, int channels);

    // Bytes one frame takes in one input plane, and the number of planes.
    int bytesPerPlaneFrame() const { return bytesPerPlaneFrame_; }
    int planeCount() const { return planeCount_; }

    void convert(const std::vector<std::vector<uint8_t>>& planes, int frames, float* out) const;

  private:
    bool planar_ = false;
    bool float_ = false;
    int channels_ = 0;
    int planeCount_ = 0;
    int bytesPerPlaneFrame_ = 0;
};

}  // namespace lorvane
