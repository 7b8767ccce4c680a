#pragma once

#include <array>
#include <mutex>
#include <vector>

namespace lorvane {

// Ten peaking filters at fixed centre frequencies, half an octave wide, on interleaved float
// samples. A band whose gain is exactly 0.0 is left out entirely, so with all gains at 0.0 the
// samples pass bit for bit.
class Equalizer {
  public:
    static constexpr std::array<unsigned, 10> kBandFrequencies = {31,   64,   125,  250,  500,
                                                                  1000, 2000, 4000, 8000, 16000};
    static constexpr double kBandwidthOctaves = 0.5;

    // Sets the sample rate and channel count and clears the filter state.
    void configure(double sampleRate, int channels);
    // One gain in dB per band; missing bands count as 0.0. Safe while process runs.
    void setGains(const std::vector<float>& gains);
    // Filters `frames` interleaved frames in place (on the output thread).
    void process(float* samples, int frames);

  private:
    struct Coefficients {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct State {
        double z1 = 0, z2 = 0;
    };
    struct Band {
        bool active = false;
        Coefficients coefficients;
    };

    void updateBands();

    // Guards everything below; process holds it for one block, setGains for one update.
    std::mutex lock_;
    double sampleRate_ = 48000;
    int channels_ = 0;
    std::array<float, 10> gains_ = {};
    std::array<Band, 10> bands_;
    std::vector<std::array<State, 10>> state_;  // per channel, per band
};

}  // namespace lorvane
