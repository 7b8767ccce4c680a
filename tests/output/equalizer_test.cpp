/*
 * Feeds generated samples through the equalizer, which works in place, and judges it by what comes
 * out. Gains are measured as the ratio of RMS levels before and after, while the cases in which
 * nothing may change compare against a copy taken beforehand. configure comes first in each test,
 * then setGains, then process. The last test calls setGains from a second thread while process
 * runs.
 */
#include "output/equalizer.h"

#include <cmath>
#include <numbers>
#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace lorvane {
namespace {

constexpr double kRate = 48000;

// Interleaved, with the same value in every channel of a frame. The peak of 0.25 leaves headroom:
// +6 dB brings it only to about 0.5.
std::vector<float> sine(double frequency, int frames, int channels) {
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const auto value =
            static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * frequency * i / kRate));
        for (int c = 0; c < channels; ++c) {
            samples[static_cast<std::size_t>(i) * channels + c] = value;
        }
    }
    return samples;
}

// RMS of channel `channel` over the second half, where the filter has settled.
double settledRms(const std::vector<float>& samples, int channels, int channel) {
    const std::size_t frames = samples.size() / channels;
    double sum = 0;
    for (std::size_t i = frames / 2; i < frames; ++i) {
        sum += std::pow(samples[i * channels + channel], 2);
    }
    // The divisor is the number of frames summed, which for an odd count is one more than half: 5
    // frames sum frames 2 to 4 and divide by 3.
    return std::sqrt(sum / (frames - frames / 2));
}

// In blocks of varying size, as an output pulls them.
void processInBlocks(Equalizer& equalizer, std::vector<float>& samples, int channels) {
    const int frames = static_cast<int>(samples.size() / channels);
    // The sizes run 256, 589, 922, 1255, 1588, 421 and so on. `done` must advance before `block`
    // changes, since it adds the size just processed; the min below shortens the last block to
    // what is left.
    for (int done = 0, block = 256; done < frames; done += block, block = block % 1500 + 333) {
        equalizer.process(samples.data() + static_cast<std::size_t>(done) * channels,
                          std::min(block, frames - done));
    }
}

TEST(EqualizerTest, EachBandAppliesItsGainAtItsCentreFrequency) {
    for (std::size_t band = 0; band < Equalizer::kBandFrequencies.size(); ++band) {
        for (const float gain : {6.0f, -9.6f}) {
            // A new equalizer for each gain, so that no filter state or gain from the previous
            // round colours the measurement.
            Equalizer equalizer;
            equalizer.configure(kRate, 2);
            std::vector<float> gains(10, 0.0f);
            gains[band] = gain;
            equalizer.setGains(gains);
            const double frequency = Equalizer::kBandFrequencies[band];
            auto samples = sine(frequency, static_cast<int>(kRate * 3), 2);
            const double before = settledRms(samples, 2, 0);
            processInBlocks(equalizer, samples, 2);
            for (int channel = 0; channel < 2; ++channel) {
                // The ratio is turned into decibels: a doubled RMS gives 20 * log10(2), about
                // 6.02. Channel 0 serves as the level before for both channels because sine writes
                // them alike.
                const double measured = 20 * std::log10(settledRms(samples, 2, channel) / before);
                EXPECT_NEAR(measured, gain, 0.5) << frequency << " Hz, channel " << channel;
            }
        }
    }
}

// The comparison has no tolerance, so even the rounding of a filter that changes nothing audible
// would fail it. The fixed seed gives the same noise on every run.
TEST(EqualizerTest, AllGainsZeroPassesSamplesBitForBit) {
    Equalizer equalizer;
    equalizer.configure(kRate, 2);
    equalizer.setGains(std::vector<float>(10, 0.0f));
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> samples(96000);
    for (float& sample : samples) {
        sample = noise(random);
    }
    const auto original = samples;
    processInBlocks(equalizer, samples, 2);
    EXPECT_EQ(samples, original);
}

TEST(EqualizerTest, ATinyGainStillSwitchesTheBandOn) {
    Equalizer equalizer;
    equalizer.configure(kRate, 1);
    // 0.01 dB is a factor of about 1.00115, which moves a peak of 0.25 by about 0.0003. That is
    // far above a float's resolution, so a band that is on must alter the samples.
    equalizer.setGains({0, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0});
    auto samples = sine(1000, 4800, 1);
    const auto original = samples;
    equalizer.process(samples.data(), 4800);
    EXPECT_NE(samples, original);
}

TEST(EqualizerTest, BandsAboveWhatTheRateCarriesStayOff) {
    Equalizer equalizer;
    equalizer.configure(22050, 1);
    // A rate of 22050 carries frequencies up to 11025 Hz only. The band has to be left out
    // altogether, as the exact comparison below shows.
    equalizer.setGains({0, 0, 0, 0, 0, 0, 0, 0, 0, 12});  // 16 kHz cannot exist at 22.05 kHz
    auto samples = sine(5000, 2205, 1);
    const auto original = samples;
    equalizer.process(samples.data(), 2205);
    EXPECT_EQ(samples, original);
}

TEST(EqualizerTest, GainsChangeWhileSoundPlays) {
    Equalizer equalizer;
    equalizer.configure(kRate, 2);
    std::atomic<bool> done = false;
    std::thread changer([&] {
        for (int i = 0; !done; ++i) {
            // Steps all ten bands together from -6 to +6 dB, then starts over: i = 0 gives -6, i =
            // 12 gives +6, i = 13 gives -6 again.
            equalizer.setGains(std::vector<float>(10, static_cast<float>(i % 13) - 6.0f));
        }
    });
    auto samples = sine(440, 48000, 2);
    processInBlocks(equalizer, samples, 2);
    done = true;
    // The thread is joined before the first ASSERT, because a failing ASSERT returns at once and
    // destroying a thread that is still joinable ends the program.
    changer.join();
    // Which gains meet which block depends on timing, so only finite samples are required, not a
    // particular level.
    for (const float sample : samples) {
        ASSERT_TRUE(std::isfinite(sample));
    }
}

}  // namespace
}  // namespace lorvane
