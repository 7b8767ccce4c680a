// Playing faster and slower: the sound keeps its pitch and lasts its length over the speed, and
// the pictures keep meeting the sound they belong to.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/media_controller.h"
#include "output/audio_graph.h"
#include "output/wav_audio_sink.h"
#include "played_clip.h"
#include "support/state_recorder.h"
#include "support/test_media.h"
#include "support/wav_recording.h"

namespace lorvane {
namespace {

// "x1_50" for 1.5.
std::string speedName(double speed) {
    const int hundredths = static_cast<int>(std::lround(speed * 100));
    return "x" + std::to_string(hundredths / 100) + "_" + std::to_string(hundredths % 100 / 10) +
           std::to_string(hundredths % 10);
}

// A six-second tone written as fast as it decodes, at one speed.
test::WavRecording playedAt(double speed) {
    const std::string wav =
        (test::scratchFolder("speed") / ("tone_" + std::to_string(speed) + ".wav")).string();
    test::StateRecorder states;
    {
        MediaController controller(
            test::mediaPath("tone_6s.flac"), nullptr, states.callback(), nullptr,
            std::make_shared<AudioGraph>(std::make_unique<WavAudioSink>(wav, false)), nullptr,
            nullptr);
        EXPECT_TRUE(controller.load());
        controller.setSpeed(speed);
        controller.play();
        EXPECT_TRUE(states.waitFor(MediaController::Finished));
    }
    return test::readWav(wav);
}

struct SpeedCase {
    double speed;
    double seconds;  // of sound
};

class SoundSpeedTest : public testing::TestWithParam<SpeedCase> {};

TEST_P(SoundSpeedTest, TheToneLastsItsLengthOverTheSpeedAtItsOwnPitch) {
    const SpeedCase c = GetParam();
    const auto sound = playedAt(c.speed);
    // The stretch's own window costs a few ms at either end: within 20 ms, or a quarter of a
    // percent of the long slow ones.
    EXPECT_NEAR(sound.soundingSeconds(), c.seconds, std::max(0.02, c.seconds * 0.0025)) << c.speed;
    EXPECT_NEAR(sound.toneFrequency(), 440.0, 2.0) << c.speed;
    EXPECT_LT(sound.longestGap(), 0.005) << c.speed;
}

INSTANTIATE_TEST_SUITE_P(Speeds, SoundSpeedTest,
                         testing::Values(SpeedCase{1.0, 6.0}, SpeedCase{1.5, 4.0},
                                         SpeedCase{0.5, 12.0}, SpeedCase{2.0, 3.0},
                                         SpeedCase{0.25, 24.0}, SpeedCase{4.0, 1.5}),
                         [](const auto& info) { return speedName(info.param.speed); });

// The sync log of a film played at a speed: the pictures stay with the sound heard, and both move
// through the film that much faster than the wall clock.
class PictureSpeedTest : public testing::TestWithParam<double> {};

TEST_P(PictureSpeedTest, PicturesMeetTheSoundWithin20MillisecondsAndKeepItsPace) {
    const double speed = GetParam();
    test::RecordedPlayback playback("sync_clip.mkv");
    playback.controller->setSpeed(speed);
    playback.controller->seekFrame(0);
    playback.controller->play();
    ASSERT_TRUE(playback.pictureReached(3.0));
    playback.controller->pause();
    const auto rows = playback.log->rows();
    ASSERT_GE(rows.size(), 40u);
    std::vector<double> offsets;
    // The first half second settles the output's buffer.
    for (const auto& row : rows) {
        if (row.picture >= 500'000'000) {
            offsets.push_back(std::abs(row.picture - row.audio) / 1e6);
        }
    }
    std::sort(offsets.begin(), offsets.end());
    EXPECT_LE(offsets[offsets.size() / 2], 20.0) << speed;
    const auto& first = rows[rows.size() / 4];
    const auto& last = rows.back();
    const double pace = static_cast<double>(last.picture - first.picture) /
                        static_cast<double>(last.steady - first.steady);
    // Loose enough for a loaded machine's late wake-ups, tight enough to tell the speeds apart.
    EXPECT_NEAR(pace, speed, speed * 0.25);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PictureSpeedTest, testing::Values(0.5, 1.5, 2.0),
                         [](const auto& info) { return speedName(info.param); });

}  // namespace
}  // namespace lorvane
