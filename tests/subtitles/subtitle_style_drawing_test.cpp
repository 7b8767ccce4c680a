// The user's subtitle style as drawn: plain text takes its colours, size and position; an ASS
// script keeps its own styles unless the user overrides them.
#include <gtest/gtest.h>

#include "drawn_subtitles.h"
#include "subtitles/subtitle_style.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

using test::DrawnPicture;
using Kind = DrawnPicture::Kind;

constexpr int64_t kSecond = 1'000'000'000;

// The 320 x 240 video fills a 320 x 240 view here.
const DrawnPicture::Region kWhole = {0, 0, 320, 240};
const DrawnPicture::Region kBottom = {0, 190, 320, 240};
const DrawnPicture::Region kMiddle = {0, 90, 320, 150};

class SubtitleStyleDrawingTest : public testing::Test {
  protected:
    void TearDown() override { SubtitleStyle::setCurrent({}); }

    static DrawnPicture drawn(const char* file, const SubtitleStyle& style, double seconds) {
        SubtitleStyle::setCurrent(style);
        test::SubtitleDrawing drawing(test::mediaPath(file), 0, 320, 240);
        return drawing.at(static_cast<int64_t>(seconds * kSecond));
    }
};

TEST_F(SubtitleStyleDrawingTest, PlainTextTakesTheUsersColourAndSize) {
    SubtitleStyle yellow;
    yellow.textColour = 0xFFFF00FF;
    // At 2.5 s the second cue has no colour of its own; the first is green by its markup.
    const auto usual = drawn("overlap_srt.mkv", {}, 2.5);
    const auto coloured = drawn("overlap_srt.mkv", yellow, 2.5);
    EXPECT_GT(usual.count(kBottom, Kind::White), 20);
    EXPECT_EQ(usual.count(kBottom, Kind::Yellow), 0);
    EXPECT_GT(coloured.count(kBottom, Kind::Yellow), 20);
    EXPECT_GT(coloured.count(kBottom, Kind::Green), 20) << "markup keeps its colour";

    SubtitleStyle large;
    large.fontSize = 32;
    SubtitleStyle small;
    small.fontSize = 12;
    const int largeText = drawn("overlap_srt.mkv", large, 1.5).count(kWhole, Kind::Green);
    const int smallText = drawn("overlap_srt.mkv", small, 1.5).count(kWhole, Kind::Green);
    EXPECT_GT(largeText, smallText * 3);
}

TEST_F(SubtitleStyleDrawingTest, ScriptsKeepTheirStylesUnlessOverridden) {
    SubtitleStyle green;
    green.textColour = 0x00FF00FF;
    const DrawnPicture::Region sign = {38, 58, 130, 84};
    const auto own = drawn("styled_ass.mkv", green, 2.0);
    EXPECT_GT(own.count(sign, Kind::Red), 20);
    EXPECT_GT(own.count(kBottom, Kind::White), 20);
    EXPECT_EQ(own.count(kWhole, Kind::Green), 0);

    // Overridden, the dialogue takes the user's colour; a sign placed by the script keeps its
    // look and place, or typesetting would turn unreadable.
    green.overrideAssStyles = true;
    const auto overridden = drawn("styled_ass.mkv", green, 2.0);
    EXPECT_GT(overridden.count(kBottom, Kind::Green), 20);
    EXPECT_EQ(overridden.count(kBottom, Kind::White), 0);
    EXPECT_GT(overridden.count(sign, Kind::Red), 20);
}

// Controls covering the bottom of a picture that fills the view push its subtitles above them.
TEST_F(SubtitleStyleDrawingTest, LinesClearControlsOverThePicture) {
    test::SubtitleDrawing drawing(test::mediaPath("overlap_srt.mkv"), 0, 320, 240);
    const auto free = drawing.at(1'500'000'000);
    drawing.render().setSubtitleLift(0.25f);
    const auto lifted = drawing.at(1'500'000'000);
    const DrawnPicture::Region covered = {0, 180, 320, 240};
    EXPECT_GT(free.count(covered, Kind::Green), 20);
    EXPECT_EQ(lifted.count(covered, Kind::Green), 0);
    EXPECT_GT(lifted.count({0, 100, 320, 180}, Kind::Green), 20);
}

TEST_F(SubtitleStyleDrawingTest, PositionMovesTheBottomLines) {
    struct Case {
        int position;
        DrawnPicture::Region shown, empty;
    };
    for (const Case c :
         {Case{SubtitleStyle::kLowestPosition, kBottom, kMiddle}, Case{55, kMiddle, kBottom}}) {
        SCOPED_TRACE(c.position);
        SubtitleStyle style;
        style.position = c.position;
        const auto picture = drawn("overlap_srt.mkv", style, 1.5);
        EXPECT_GT(picture.count(c.shown, Kind::Green), 20);
        EXPECT_EQ(picture.count(c.empty, Kind::Green), 0);
    }
}

}  // namespace
}  // namespace lorvane
