// The sound set later or earlier than the pictures: the sync log shows each picture presented
// that much before or after the sound of its own time.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "played_clip.h"

namespace lorvane {
namespace {

class AudioDelayTest : public testing::TestWithParam<double> {};

TEST_P(AudioDelayTest, PicturesMeetTheSoundThatMuchBeforeOrAfterTheirTime) {
    const double delay = GetParam();
    test::RecordedPlayback playback("sync_clip.mkv");
    playback.controller->setAudioDelay(delay);
    playback.controller->seekFrame(0);
    playback.controller->play();
    ASSERT_TRUE(playback.pictureReached(3.0));
    playback.controller->pause();
    std::vector<double> offsets;
    for (const auto& row : playback.log->rows()) {
        // The first second settles the output's buffer and the silence a late sound starts with.
        if (row.picture >= 1'000'000'000) {
            offsets.push_back((row.picture - row.audio) / 1e9);
        }
    }
    ASSERT_GE(offsets.size(), 40u);
    std::sort(offsets.begin(), offsets.end());
    EXPECT_NEAR(offsets[offsets.size() / 2], delay, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Delays, AudioDelayTest, testing::Values(0.2, -0.2, 0.05),
                         [](const auto& info) {
                             const int ms = static_cast<int>(std::lround(info.param * 1000));
                             return (ms < 0 ? "minus" : "plus") + std::to_string(std::abs(ms)) +
                                    "ms";
                         });

}  // namespace
}  // namespace lorvane
