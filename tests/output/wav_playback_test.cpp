// End to end: the engine plays a generated file through the audio graph into a WAV file, which
// must hold exactly the decoded source.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/media_controller.h"
#include "output/audio_graph.h"
#include "output/equalizer.h"
#include "output/wav_audio_sink.h"
#include "support/eventually.h"
#include "support/state_recorder.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

std::vector<float> readFloats(const std::filesystem::path& path, std::size_t skip) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    if (bytes.size() < skip) {
        return {};  // the writer has not put its header down yet
    }
    std::vector<float> samples((bytes.size() - skip) / sizeof(float));
    std::memcpy(samples.data(), bytes.data() + skip, samples.size() * sizeof(float));
    return samples;
}

// The source decoded by FFmpeg's command line, as interleaved float.
std::vector<float> referenceDecode(const std::string& source, const std::filesystem::path& raw) {
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + source +
                                "' -f f32le -c:a pcm_f32le '" + raw.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return readFloats(raw, 0);
}

bool allZero(const std::vector<float>& samples, std::size_t from) {
    return std::all_of(samples.begin() + from, samples.end(), [](float s) { return s == 0.0f; });
}

class WavPlaybackTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = test::scratchFolder("wav");
        reference_ = referenceDecode(source_, folder_ / "reference.raw");
        ASSERT_GT(reference_.size(), 200'000u);
    }
    std::shared_ptr<MediaController> makeController(const std::vector<float>& gains,
                                                    bool realTime = false) {
        auto graph = std::make_shared<AudioGraph>(
            std::make_unique<WavAudioSink>((folder_ / "out.wav").string(), realTime));
        graph->setEqualizerGains(gains);
        auto controller = std::make_shared<MediaController>(source_, nullptr, states_.callback(),
                                                            nullptr, graph, nullptr, nullptr);
        EXPECT_TRUE(controller->load());
        return controller;
    }
    std::vector<float> written() {
        return readFloats(folder_ / "out.wav", WavAudioSink::kHeaderBytes);
    }

    const std::string source_ = test::mediaPath("tone_44100_stereo.m4a");
    std::filesystem::path folder_;
    std::vector<float> reference_;
    test::StateRecorder states_;
};

TEST_F(WavPlaybackTest, WritesTheDecodedSourceSampleForSample) {
    {
        auto controller = makeController(std::vector<float>(10, 0.0f));
        controller->play();
        ASSERT_TRUE(states_.waitFor(MediaController::Finished));
    }
    const auto samples = written();
    ASSERT_GE(samples.size(), reference_.size());
    EXPECT_TRUE(std::equal(reference_.begin(), reference_.end(), samples.begin()));
    // After the end only silence, until the output was stopped.
    EXPECT_TRUE(allZero(samples, reference_.size()));
}

TEST_F(WavPlaybackTest, EqualizerGainsShapeTheSamples) {
    const std::vector<float> gains = {0, 0, 0, 0, 3.6f, -2.4f, 0, 0, 4.8f, 0};
    {
        auto controller = makeController(gains);
        controller->play();
        ASSERT_TRUE(states_.waitFor(MediaController::Finished));
    }
    Equalizer equalizer;
    equalizer.configure(44100, 2);
    equalizer.setGains(gains);
    auto expected = reference_;
    equalizer.process(expected.data(), static_cast<int>(expected.size() / 2));
    const auto samples = written();
    ASSERT_GE(samples.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), samples.begin()));
    EXPECT_FALSE(std::equal(reference_.begin(), reference_.end(), samples.begin()));
}

// A pause keeps what was prepared but not yet played, except the output's staged rest of a block;
// it never plays anything twice.
TEST_F(WavPlaybackTest, PauseAndPlayRepeatNothing) {
    {
        // At a device's pace, so that the pause lands in the middle.
        auto controller = makeController(std::vector<float>(10, 0.0f), true);
        controller->play();
        ASSERT_TRUE(test::eventually([&] { return written().size() > reference_.size() / 3; }));
        controller->pause();
        controller->play();
        ASSERT_TRUE(states_.waitFor(MediaController::Finished));
        EXPECT_EQ(states_.states(), (std::vector<int>{0, 1, 0, 2}));
    }
    const auto samples = written();
    // The part before the pause matches the source from its start.
    const std::size_t before =
        std::mismatch(samples.begin(), samples.end(), reference_.begin(), reference_.end()).first -
        samples.begin();
    if (before == reference_.size()) {
        // Nothing lost and nothing played twice: the source came through whole.
        EXPECT_TRUE(allZero(samples, before));
        return;
    }
    // Then silence while paused, then the source again from some later point to its end.
    std::size_t resumed = before;
    while (resumed < samples.size() && samples[resumed] == 0.0f) {
        ++resumed;
    }
    ASSERT_LT(resumed, samples.size());
    const auto at = std::search(reference_.begin() + before, reference_.end(),
                                samples.begin() + resumed, samples.begin() + resumed + 64);
    ASSERT_NE(at, reference_.end()) << "resumed audio is not later source audio";
    const std::size_t skipped = (at - reference_.begin()) - before;
    EXPECT_LE(skipped, 2u * 1024) << "more than the output's staged rest of a block was lost";
    const std::size_t rest = reference_.end() - at;
    EXPECT_TRUE(std::equal(at, reference_.end(), samples.begin() + resumed));
    EXPECT_TRUE(allZero(samples, resumed + rest));
}

}  // namespace
}  // namespace lorvane
