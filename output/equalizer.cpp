/*
 * Boosts or cuts ten frequency bands by running the samples through one filter after another. A
 * new rate, channel count or set of gains makes updateBands recompute the coefficients; process
 * applies them block by block, carrying each filter's state per channel into the next block. One
 * mutex covers both, so a block is filtered with a single set of gains.
 */
#include "output/equalizer.h"

#include <cmath>
#include <numbers>

namespace lorvane {

namespace {

// A peaking filter with `gain` dB at the centre frequency (the audio EQ cookbook's design with
// the bandwidth given in octaves).
auto peakingFilter(double frequency, double gain, double sampleRate) {
    // The square of a is the gain at the centre: 6 dB gives a = 1.41 and a factor of about 2.
    const double a = std::pow(10.0, gain / 40.0);
    const double w0 = 2 * std::numbers::pi * frequency / sampleRate;
    // Divides by sin(w0), so the frequency must lie between 0 and half the sample rate;
    // updateBands sees to that.
    const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2 *
                                                  Equalizer::kBandwidthOctaves * w0 / std::sin(w0));
    const double a0 = 1 + alpha / a;
    struct {
        double b0, b1, b2, a1, a2;
    } c = {(1 + alpha * a) / a0, -2 * std::cos(w0) / a0, (1 - alpha * a) / a0,
           -2 * std::cos(w0) / a0, (1 - alpha / a) / a0};
    return c;
}

}  // namespace

void Equalizer::configure(double sampleRate, int channels) {
    std::lock_guard guard(lock_);
    sampleRate_ = sampleRate;
    channels_ = channels;
    state_.assign(channels, {});
    updateBands();
}

void Equalizer::setGains(const std::vector<float>& gains) {
    std::lock_guard guard(lock_);
    for (std::size_t band = 0; band < gains_.size(); ++band) {
        gains_[band] = band < gains.size() ? gains[band] : 0.0f;
    }
    updateBands();
}

void Equalizer::updateBands() {
    for (std::size_t band = 0; band < bands_.size(); ++band) {
        // At 32000 Hz the limit below is 14400 Hz, so the 16000 Hz band stays off.
        const double frequency = kBandFrequencies[band];
        // Bands at or near the Nyquist frequency cannot be built; they stay off.
        const bool active = gains_[band] != 0.0f && frequency < 0.45 * sampleRate_;
        // A band that comes back on must not start from the samples of its last use; one that
        // stays on keeps its state, so the signal runs on through a gain change.
        if (active && !bands_[band].active) {
            for (auto& channel : state_) {
                channel[band] = {};
            }
        }
        bands_[band].active = active;
        if (active) {
            const auto c = peakingFilter(frequency, gains_[band], sampleRate_);
            bands_[band].coefficients = {c.b0, c.b1, c.b2, c.a1, c.a2};
        }
    }
}

void Equalizer::process(float* samples, int frames) {
    std::lock_guard guard(lock_);
    for (std::size_t band = 0; band < bands_.size(); ++band) {
        if (!bands_[band].active) {
            continue;
        }
        const Coefficients& c = bands_[band].coefficients;
        for (int channel = 0; channel < channels_; ++channel) {
            State& s = state_[channel][band];
            float* sample = samples + channel;
            for (int frame = 0; frame < frames; ++frame, sample += channels_) {
                // Transposed direct form II.
                const double in = *sample;
                const double out = c.b0 * in + s.z1;
                // Needs z2 from the previous frame, so it has to come before z2 is overwritten.
                s.z1 = c.b1 * in - c.a1 * out + s.z2;
                s.z2 = c.b2 * in - c.a2 * out;
                *sample = static_cast<float>(out);
            }
        }
    }
}

}  // namespace lorvane
