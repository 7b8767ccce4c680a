/*
 * Drives the graph's render by hand and compares the float samples it writes with exact or
 * computed values. A null sink stands in for the device, so the test decides when samples are
 * pulled and how many. Samples enter through the callback given to open: it fills the byte planes
 * and returns true, or returns false when it has nothing. What one call delivers may cover less or
 * more than one render asks for, and several tests turn on what happens to the difference.
 */
#include "output/audio_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "output/null_audio_sink.h"

namespace lorvane {
namespace {

// Copies the samples in the machine's own byte order, two bytes each, the form in which the
// callback hands planes over.
std::vector<uint8_t> int16Bytes(std::initializer_list<int16_t> values) {
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

std::vector<uint8_t> floatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

class AudioGraphTest : public testing::Test {
  protected:
    // The graph is opened but never started: the test calls render itself.
    AudioGraph graph_{std::make_unique<NullAudioSink>()};
    // Counted by the callbacks, to tell how often render asked for data and to let a source run
    // dry after its first block.
    int calls_ = 0;
};

// Four stereo frames are 8 floats. The buffer starts at 1.0, so the zeros must have been written
// by render, and the single call shows that a refusal is not retried within the same request.
TEST_F(AudioGraphTest, NothingToDeliverGivesAWholeBufferOfSilence) {
    graph_.open(48000, 2, AudioRender::Int16Interleaved, [&](auto&) { return ++calls_, false; });
    std::vector<float> out(8, 1.0f);
    graph_.render(out.data(), 4);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
    EXPECT_EQ(calls_, 1);
}

TEST_F(AudioGraphTest, DataThenSilence) {
    graph_.open(48000, 1, AudioRender::Int16Interleaved, [&](auto& planes) {
        if (++calls_ > 1) {
            return false;
        }
        planes.resize(1);
        // Full scale is 32768, so 16384 becomes 0.5. The fractions used here are exact in a float,
        // which is why the results can be compared with ==.
        planes[0] = int16Bytes({16384, -16384});
        return true;
    });
    std::vector<float> out(4, 1.0f);
    graph_.render(out.data(), 4);
    EXPECT_EQ(out, (std::vector<float>{0.5f, -0.5f, 0.0f, 0.0f}));
}

// Each block holds three samples and each request takes two. The first render gives 1 and 2; the
// second gives the 3 left over, then fetches a new block and starts again at 1, which makes two
// calls in all.
TEST_F(AudioGraphTest, BlocksLargerThanARequestCarryOver) {
    graph_.open(48000, 1, AudioRender::Int16Interleaved, [&](auto& planes) {
        planes.assign(1, int16Bytes({1, 2, 3}));
        return ++calls_, true;
    });
    std::vector<float> out(2);
    graph_.render(out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{1 / 32768.0f, 2 / 32768.0f}));
    graph_.render(out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{3 / 32768.0f, 1 / 32768.0f}));
    EXPECT_EQ(calls_, 2);
}

TEST_F(AudioGraphTest, TwoPlanesAreInterleaved) {
    graph_.open(44100, 2, AudioRender::Float32Planar, [&](auto& planes) {
        planes = {floatBytes({0.1f, 0.2f, 0.3f}), floatBytes({-0.1f, -0.2f, -0.3f})};
        return ++calls_, true;
    });
    std::vector<float> out(6);
    graph_.render(out.data(), 3);
    EXPECT_EQ(out, (std::vector<float>{0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f}));
}

// Two of the four samples are still staged when stop is called. As the source has nothing more to
// give, any 0.5 in the second render could only be one of those.
TEST_F(AudioGraphTest, StopDiscardsStagedAudio) {
    graph_.open(48000, 1, AudioRender::Float32Interleaved, [&](auto& planes) {
        if (++calls_ > 1) {
            return false;
        }
        planes.assign(1, floatBytes({0.5f, 0.5f, 0.5f, 0.5f}));
        return true;
    });
    std::vector<float> out(2);
    graph_.render(out.data(), 2);
    graph_.stop();
    graph_.render(out.data(), 2);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(AudioGraphTest, GainsSetBeforeOpeningApplyAtOpening) {
    graph_.setEqualizerGains({0, 0, 0, 0, 0, 12, 0, 0, 0, 0});
    // One period of a 1 kHz sine at a quarter of full scale per call.
    std::vector<float> period(48);
    for (int i = 0; i < 48; ++i) {
        period[i] = 0.25f * static_cast<float>(std::sin(2 * M_PI * i / 48));
    }
    graph_.open(48000, 1, AudioRender::Float32Interleaved, [&](auto& planes) {
        // The block is exactly one period long, so blocks join without a jump and the 200 that
        // fill 9600 frames make one steady tone.
        planes.assign(1, std::vector<uint8_t>(reinterpret_cast<uint8_t*>(period.data()),
                                              reinterpret_cast<uint8_t*>(period.data() + 48)));
        return true;
    });
    std::vector<float> out(9600);
    graph_.render(out.data(), 9600);
    // +12 dB is four times the amplitude.
    const float peak = *std::max_element(out.begin() + 4800, out.end());
    EXPECT_NEAR(peak, 1.0f, 0.06f);
}

// The volume scales what the equalizer made; full volume leaves it untouched to the bit.
TEST(AudioGraphVolumeTest, VolumeScalesTheEqualizedSamples) {
    std::vector<float> period(48);
    for (int i = 0; i < 48; ++i) {
        period[i] = 0.25f * static_cast<float>(std::sin(2 * M_PI * i / 48));
    }
    // Every run gets a new graph, so the filters start from the same state and two runs can be
    // compared sample by sample. Without a value setVolume is never called, which gives the
    // reference.
    auto play = [&](std::optional<float> volume) {
        AudioGraph graph(std::make_unique<NullAudioSink>());
        graph.setEqualizerGains({0, 0, 0, 0, 0, 6, 0, 0, 0, 0});
        if (volume) {
            graph.setVolume(*volume);
        }
        graph.open(48000, 2, AudioRender::Float32Planar, [&](auto& planes) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(period.data());
            planes.assign(2, std::vector<uint8_t>(bytes, bytes + period.size() * sizeof(float)));
            return true;
        });
        std::vector<float> out(2 * 4800);
        graph.render(out.data(), 4800);
        return out;
    };
    const auto unchanged = play(std::nullopt);
    ASSERT_GT(*std::max_element(unchanged.begin(), unchanged.end()), 0.25f);  // boosted sound
    for (const float volume : {1.0f, 0.5f, 0.0f}) {
        const auto out = play(volume);
        ASSERT_EQ(out.size(), unchanged.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Exact equality holds because multiplying by 1, 0.5 or 0 adds no rounding to these
            // samples; a volume such as 0.3 could need a tolerance if the graph multiplied in
            // another order.
            ASSERT_EQ(out[i], unchanged[i] * volume) << "volume " << volume << " sample " << i;
        }
    }
}

TEST(AudioGraphStateTest, StopBeforeOpenIsHarmlessAndStartFails) {
    AudioGraph graph(std::make_unique<NullAudioSink>());
    EXPECT_NO_THROW(graph.stop());
    // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
    try {
        graph.start();
        FAIL() << "start before open must throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "P11AudioRender: start failed (-1)");
    }
}

}  // namespace
}  // namespace lorvane
