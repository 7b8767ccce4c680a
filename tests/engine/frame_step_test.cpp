// One picture forward or back while paused: exactly the neighbouring picture, across key
// pictures too, and playing on from there.
#include <gtest/gtest.h>

#include "played_clip.h"

namespace lorvane {
namespace {

struct StepCase {
    const char* name;
    std::vector<int> steps;
    int64_t shown;  // ms of the picture on screen after them, from the first picture
};

class FrameStepTest : public testing::TestWithParam<StepCase> {};

// sync_clip.mkv: 25 pictures a second, a key picture every 12 (480 ms apart).
TEST_P(FrameStepTest, ShowsExactlyTheNeighbouringPicture) {
    const StepCase& c = GetParam();
    test::RecordedPlayback playback("sync_clip.mkv");
    playback.controller->seekFrame(0);
    const int64_t first = playback.controller->presentedPictureNanoseconds() / 1'000'000;
    for (const int step : c.steps) {
        playback.controller->stepFrame(step);
    }
    EXPECT_EQ(playback.controller->presentedPictureNanoseconds() / 1'000'000 - first, c.shown);
    const auto rows = playback.log->rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().picture / 1'000'000 - first, c.shown) << "the picture on screen";

    // Playing on starts with the next picture, and the sound is there with it.
    playback.controller->play();
    ASSERT_TRUE(playback.pictureReached((first + c.shown) / 1e3 + 0.5));
    playback.controller->pause();
    const auto played = playback.log->rows();
    ASSERT_GT(played.size(), rows.size());
    EXPECT_EQ(played[rows.size()].picture / 1'000'000 - first, c.shown + 40);
    EXPECT_LT(std::abs(played.back().picture - played.back().audio), 100'000'000);
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameStepTest,
                         testing::Values(StepCase{"ThreeOn", {1, 1, 1}, 120},
                                         StepCase{"BackAcrossAKeyPicture",
                                                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1},
                                                  440},
                                         StepCase{"BackAtTheStartStays", {-1}, 0},
                                         StepCase{"OnAndBack", {1, -1, 1, 1}, 80}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lorvane
