#include "output/soft_limiter.h"

#include <cmath>

namespace lorvane {

void SoftLimiter::apply(float* samples, std::size_t count, float gain) {
    if (gain <= 1.0f) {
        for (std::size_t i = 0; i < count; ++i) {
            samples[i] *= gain;
        }
        return;
    }
    // Above the knee: knee + room * tanh(excess / room), which meets the straight line with the
    // same slope and never reaches full scale.
    constexpr float kRoom = 1.0f - kKnee;
    for (std::size_t i = 0; i < count; ++i) {
        const float scaled = samples[i] * gain;
        const float magnitude = std::fabs(scaled);
        if (magnitude > kKnee) {
            const float bent = kKnee + kRoom * std::tanh((magnitude - kKnee) / kRoom);
            samples[i] = std::copysign(bent, scaled);
        } else {
            samples[i] = scaled;
        }
    }
}

}  // namespace lorvane
