#pragma once

#include <cstddef>

namespace lorvane {

// The output gain. Up to 1 it only scales; above 1 the samples that would pass the knee bend
// smoothly towards full scale instead of being cut off there, so a loud passage made louder
// never clips.
class SoftLimiter {
  public:
    // Where the bend starts, as a fraction of full scale.
    static constexpr float kKnee = 0.9f;

    // Applies `gain` to `count` samples in place.
    static void apply(float* samples, std::size_t count, float gain);
};

}  // namespace lorvane
