// The output gain above full volume: loud samples bend towards full scale and never reach it;
// quiet ones are only scaled.
#include "output/soft_limiter.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane {
namespace {

struct GainCase {
    float gain;
    float in;
    float low;  // the result lies in [low, high]
    float high;
};

TEST(SoftLimiterTest, QuietSamplesScaleAndLoudOnesBendBelowFullScale) {
    // clang-format off
    const GainCase cases[] = {
        {1.0f, 0.9f, 0.9f, 0.9f},          // full volume: untouched
        {0.5f, 0.8f, 0.4f, 0.4f},          // below: only scaled
        {1.5f, 0.125f, 0.1875f, 0.1875f},
        {1.5f, -0.5f, -0.75f, -0.75f},
        {1.5f, 0.9f, 0.95f, 1.0f},         // past the knee: bent, not cut
        {1.5f, 1.0f, 0.97f, 1.0f},
        {1.5f, -1.0f, -1.0f, -0.97f},
    };
    // clang-format on
    for (const GainCase& c : cases) {
        float sample = c.in;
        SoftLimiter::apply(&sample, 1, c.gain);
        EXPECT_GE(sample, c.low) << c.gain << " x " << c.in;
        EXPECT_LE(sample, c.high) << c.gain << " x " << c.in;
        EXPECT_LT(std::abs(sample), 1.0f) << c.gain << " x " << c.in;
    }
}

// No step and no flat top: the curve rises all the way, and at the knee it joins the straight
// line without a jump.
TEST(SoftLimiterTest, TheCurveRisesSmoothlyThroughTheKnee) {
    std::vector<float> ramp;
    for (int i = 0; i <= 2000; ++i) {
        ramp.push_back(i / 2000.0f);
    }
    std::vector<float> out = ramp;
    SoftLimiter::apply(out.data(), out.size(), 1.5f);
    for (std::size_t i = 1; i < out.size(); ++i) {
        // Rising wherever a float can still tell the values apart below full scale.
        ASSERT_GE(out[i], out[i - 1]) << ramp[i];
        if (out[i] < 0.9999f) {
            ASSERT_GT(out[i], out[i - 1]) << ramp[i];
        }
        // Neighbours 1/2000 apart stay as close as the straight line keeps them.
        ASSERT_LE(out[i] - out[i - 1], 1.5f / 2000 + 1e-6f) << ramp[i];
        ASSERT_LT(out[i], 1.0f) << ramp[i];
    }
}

}  // namespace
}  // namespace lorvane
