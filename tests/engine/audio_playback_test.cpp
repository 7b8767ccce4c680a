#include <cmath>

#include <gtest/gtest.h>

#include "engine/media_controller.h"
#include "support/eventually.h"
#include "support/recording_audio_render.h"
#include "support/state_recorder.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

using test::RecordingAudioRender;

struct Player {
    explicit Player(const char* name, bool pulls = true)
        : render(std::make_shared<RecordingAudioRender>(pulls)),
          controller(std::make_shared<MediaController>(
              test::mediaPath(name),
              [this](double position) {
                  std::lock_guard guard(lock);
                  positions.push_back(position);
              },
              states.callback(), nullptr, render, nullptr, nullptr)) {
        EXPECT_TRUE(controller->load()) << name;
    }
    std::vector<double> reportedPositions() {
        std::lock_guard guard(lock);
        return positions;
    }

    test::StateRecorder states;
    std::mutex lock;
    std::vector<double> positions;
    std::shared_ptr<RecordingAudioRender> render;
    std::shared_ptr<MediaController> controller;
};

struct LayoutCase {
    const char* file;
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t layout;
    std::size_t planes;
    std::size_t bytesPerSample;  // in one plane
};

class AudioLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(AudioLayoutTest, OpensTheOutputWithTheStreamsFormat) {
    const LayoutCase& c = GetParam();
    Player player(c.file);
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    const auto openings = player.render->openings();
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].sampleRate, c.sampleRate);
    EXPECT_EQ(openings[0].channels, c.channels);
    EXPECT_EQ(openings[0].layout, c.layout);
    const auto received = player.render->received();
    ASSERT_EQ(received.size(), c.planes);
    for (const auto& plane : received) {
        EXPECT_EQ(plane.size(), received[0].size());
    }
    // Every clip is whole seconds long, give or take the encoder's priming.
    const double seconds =
        static_cast<double>(received[0].size()) / c.bytesPerSample / c.sampleRate;
    EXPECT_NEAR(seconds, std::round(seconds), 0.05) << seconds;
    EXPECT_GE(seconds, 0.95);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AudioLayoutTest,
    testing::Values(
        // Float planar passes through: two planes of 4-byte samples.
        LayoutCase{"tone_44100_stereo.m4a", 44100, 2, AudioRender::Float32Planar, 2, 4},
        LayoutCase{"float_interleaved.wav", 48000, 2, AudioRender::Float32Interleaved, 1, 8},
        LayoutCase{"s16_planar.nut", 48000, 2, AudioRender::Int16Planar, 2, 2},
        // Formats the output does not take become signed 16-bit interleaved.
        LayoutCase{"unsigned_8bit.wav", 48000, 1, AudioRender::Int16Interleaved, 1, 2},
        LayoutCase{"signed_32bit.wav", 48000, 1, AudioRender::Int16Interleaved, 1, 2}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
        std::string name = info.param.file;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST(AudioPlaybackTest, TheEndIsReportedOnceFromTheReadingThread) {
    Player player("audio_only.m4a");
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    EXPECT_EQ(player.states.states(), (std::vector<int>{0, 2}));
    const auto threads = player.states.threads();
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_NE(threads[1], std::this_thread::get_id());
    EXPECT_EQ(player.controller->state(), MediaController::Finished);
    EXPECT_EQ(player.controller->positionNanoseconds(), 0);
    // Finished is final.
    player.controller->play();
    player.controller->pause();
    EXPECT_EQ(player.states.states(), (std::vector<int>{0, 2}));
}

TEST(AudioPlaybackTest, PausingAReaderBlockedOnAFullQueue) {
    // The output never pulls, so the pre-render waits with its first block and the reader fills
    // the queue to its capacity and blocks.
    Player player("long_audio.m4a", false);
    player.controller->play();
    ASSERT_TRUE(test::eventually([&] {
        return player.controller->queuedAudioPackets() == MediaController::kQueueCapacity;
    }));
    player.controller->pause();
    EXPECT_EQ(player.states.states(), (std::vector<int>{0, 1}));
    // The queued packets stay for the next play (the pre-render may have taken one more).
    EXPECT_GE(player.controller->queuedAudioPackets(), MediaController::kQueueCapacity - 2);
    player.controller->pause();  // a second pause does nothing
    EXPECT_EQ(player.states.states(), (std::vector<int>{0, 1}));
}

TEST(AudioPlaybackTest, PlayPausePlayResumesAndFinishes) {
    Player player("long_audio.m4a");
    player.controller->play();
    ASSERT_TRUE(test::eventually([&] { return player.render->blockSizes().size() > 20; }));
    player.controller->pause();
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    EXPECT_EQ(player.states.states(), (std::vector<int>{0, 1, 0, 2}));
    // One open for the stream; resuming only starts the output again.
    EXPECT_EQ(player.render->openings().size(), 1u);
    // All ten seconds of float samples, but for the block dropped at the pause.
    const double seconds = player.render->received()[0].size() / 4.0 / 48000;
    EXPECT_NEAR(seconds, 10.0, 0.1);
}

TEST(AudioPlaybackTest, PositionIsReportedAtOnceAfterPlay) {
    Player player("long_audio.m4a", false);
    player.controller->play();
    ASSERT_TRUE(test::eventually([&] { return !player.reportedPositions().empty(); }));
    player.controller->pause();
    const auto positions = player.reportedPositions();
    EXPECT_GE(positions[0], 0.0);
    EXPECT_LT(positions[0], 0.1);
}

}  // namespace
}  // namespace lorvane
