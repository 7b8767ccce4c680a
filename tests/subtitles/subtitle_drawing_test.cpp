// Subtitle tracks of generated media decoded for real and drawn over the picture through GL on
// Mesa, checked region by region: which parts of the presented picture carry which colours when.
#include <gtest/gtest.h>

#include "drawn_subtitles.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

using test::DrawnPicture;
using Kind = DrawnPicture::Kind;

constexpr int64_t kSecond = 1'000'000'000;

// The 320 x 240 video fits a 480 x 480 view as 480 x 360 from row 60: regions are given in the
// video's pixels and looked for where the view shows them, so a subtitle must scale and move with
// the picture.
DrawnPicture::Region inView(int left, int top, int right, int bottom) {
    const auto x = [](int v) { return v * 3 / 2; };
    const auto y = [](int v) { return 60 + v * 3 / 2; };
    return {x(left), y(top), x(right), y(bottom)};
}

const DrawnPicture::Region kTopBar = {0, 0, 480, 60};
const DrawnPicture::Region kBottomBar = {0, 420, 480, 480};

struct Seen {
    double seconds;
    DrawnPicture::Region region;
    Kind kind;
    bool shown;  // at least a few pixels of that kind there, or none at all
    const char* what;
};

void expectSeen(test::SubtitleDrawing& drawing, const std::vector<Seen>& table,
                const std::string& name) {
    for (const Seen& seen : table) {
        SCOPED_TRACE(testing::Message() << name << " at " << seen.seconds << " s: " << seen.what);
        const auto picture =
            drawing.at(drawing.startTime() + static_cast<int64_t>(seen.seconds * kSecond));
        const int pixels = picture.count(seen.region, seen.kind);
        if (seen.shown) {
            EXPECT_GT(pixels, 20);
        } else {
            EXPECT_EQ(pixels, 0);
        }
        // Nothing is ever drawn over the bars.
        EXPECT_EQ(picture.count(kTopBar, Kind::Coloured), 0);
        EXPECT_EQ(picture.count(kBottomBar, Kind::Coloured), 0);
    }
}

TEST(SubtitleDrawingTest, StyledScriptShowsEveryEventInPlace) {
    test::SubtitleDrawing drawing(test::mediaPath("styled_ass.mkv"), 0, 480, 480);
    expectSeen(drawing,
               {
                   {0.5, inView(0, 0, 320, 240), Kind::Coloured, false, "before the events"},
                   {2.0, inView(20, 200, 300, 240), Kind::White, true, "bottom dialogue"},
                   {2.0, inView(38, 58, 130, 84), Kind::Red, true, "sign at its position"},
                   {2.0, inView(0, 90, 320, 240), Kind::Red, false, "the sign stays put"},
                   {2.0, inView(40, 0, 280, 30), Kind::Yellow, true, "top line at the top"},
                   {2.0, inView(0, 120, 320, 240), Kind::Yellow, false, "top line not below"},
                   {4.2, inView(0, 0, 320, 240), Kind::Coloured, false, "after the events"},
                   // The moving line goes from x 20 to 300 over a second.
                   {4.55, inView(0, 100, 100, 140), Kind::Green, true, "moving line starts left"},
                   {4.55, inView(180, 100, 320, 140), Kind::Green, false, "not yet right"},
                   {5.45, inView(220, 100, 320, 140), Kind::Green, true, "moving line ends right"},
                   {5.45, inView(0, 100, 120, 140), Kind::Green, false, "and has left"},
               },
               "styled_ass.mkv");
}

TEST(SubtitleDrawingTest, KaraokeFillsSyllableBySyllable) {
    test::SubtitleDrawing drawing(test::mediaPath("styled_ass.mkv"), 0, 480, 480);
    // Sung syllables take the primary colour (white), the rest the secondary one (red).
    const auto line = inView(0, 190, 320, 240);
    const auto early = drawing.at(4 * kSecond + 600'000'000);
    const auto late = drawing.at(5 * kSecond + 400'000'000);
    EXPECT_GT(early.count(line, Kind::Red), late.count(line, Kind::Red) + 20);
    EXPECT_LT(early.count(line, Kind::White), late.count(line, Kind::White));
}

TEST(SubtitleDrawingTest, OverlappingCuesEachLeaveAtTheirOwnEnd) {
    for (const std::string file : {"overlap_srt.mkv", "overlap_side.mkv"}) {
        test::SubtitleDrawing drawing(test::mediaPath(file), 0, 480, 480);
        expectSeen(drawing,
                   {
                       {1.5, inView(0, 150, 320, 240), Kind::Green, true, "first cue"},
                       {1.5, inView(0, 150, 320, 240), Kind::White, false, "second not yet"},
                       {2.5, inView(0, 150, 320, 240), Kind::Green, true, "first cue stays"},
                       {2.5, inView(0, 150, 320, 240), Kind::White, true, "with the second"},
                       {3.5, inView(0, 150, 320, 240), Kind::Green, true, "first to its end"},
                       {3.5, inView(0, 0, 320, 240), Kind::White, false, "second has left"},
                       {4.4, inView(0, 100, 320, 240), Kind::Coloured, false, "both gone"},
                   },
                   file);
    }
}

// The lowest row of `region` holding pixels of `kind`, or -1.
int lowestRow(const DrawnPicture& picture, DrawnPicture::Region region, Kind kind) {
    for (int y = region.bottom - 1; y >= region.top; --y) {
        if (picture.count({region.left, y, region.right, y + 1}, kind) > 0) {
            return y;
        }
    }
    return -1;
}

// As mpv stacks them: the cue on screen first keeps its place at the bottom, the newer one goes
// above it, and neither moves when the other leaves.
TEST(SubtitleDrawingTest, CuesAtOnceStackWithoutMoving) {
    test::SubtitleDrawing drawing(test::mediaPath("overlap_srt.mkv"), 0, 320, 240);
    const DrawnPicture::Region bottom = {0, 120, 320, 240};
    const auto alone = drawing.at(1'500'000'000);
    const auto both = drawing.at(2'500'000'000);
    const auto again = drawing.at(3'500'000'000);
    const int first = lowestRow(both, bottom, Kind::Green);
    const int second = lowestRow(both, bottom, Kind::White);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_GT(first, second + 8) << "the newer cue above the first";
    EXPECT_EQ(lowestRow(alone, bottom, Kind::Green), first);
    EXPECT_EQ(lowestRow(again, bottom, Kind::Green), first);
}

TEST(SubtitleDrawingTest, WebVttSideFileIsFoundAndDrawn) {
    test::SubtitleDrawing drawing(test::mediaPath("webvtt_side.mkv"), 0, 480, 480);
    expectSeen(drawing,
               {
                   {0.5, inView(0, 0, 320, 240), Kind::Coloured, false, "before the cue"},
                   {2.0, inView(20, 190, 300, 240), Kind::White, true, "the cue"},
                   {2.0, inView(0, 0, 320, 180), Kind::Coloured, false, "no header or note"},
                   {3.5, inView(0, 0, 320, 240), Kind::Coloured, false, "after the cue"},
               },
               "webvtt_side.mkv");
}

TEST(SubtitleDrawingTest, TagsInBracesAreObeyedNeverPrinted) {
    test::SubtitleDrawing drawing(test::mediaPath("overlap_srt.mkv"), 0, 480, 480);
    const auto picture = drawing.at(4 * kSecond + 400'000'000);
    EXPECT_GT(picture.count(inView(0, 0, 320, 60), Kind::White), 20);
    EXPECT_EQ(picture.count(inView(0, 60, 320, 240), Kind::Coloured), 0);
}

TEST(SubtitleDrawingTest, PictureSubtitlesShowAtTheirPlaceUntilCleared) {
    for (const char* file : {"pgs.mkv", "vobsub.mkv", "vobsub_pair.mkv", "dvb.ts"}) {
        test::SubtitleDrawing drawing(test::mediaPath(file), 0, 480, 480);
        expectSeen(
            drawing,
            {
                {0.5, inView(0, 0, 320, 240), Kind::Coloured, false, "before the first set"},
                {2.0, inView(62, 182, 258, 218), Kind::Red, true, "red box at the bottom"},
                {2.0, inView(0, 0, 320, 170), Kind::Coloured, false, "only there"},
                {4.0, inView(62, 22, 258, 58), Kind::Green, true, "forced green box at the top"},
                {4.0, inView(0, 70, 320, 240), Kind::Coloured, false, "the red one replaced"},
                {3.2, inView(0, 0, 320, 240), Kind::Coloured, false, "cleared"},
                {5.0, inView(0, 0, 320, 240), Kind::Coloured, false, "cleared again"},
            },
            file);
    }
}

// Drawn as mpv draws the same frame: the same cells of the picture carry subtitles. (Plain text
// is left out: its font and size are the user's.)
TEST(SubtitleDrawingTest, MatchesMpvCellByCell) {
    struct Case {
        const char* file;
        double seconds;
    };
    for (const Case c : {Case{"styled_ass.mkv", 2.0}, Case{"styled_ass.mkv", 5.0},
                         Case{"pgs.mkv", 2.0}, Case{"pgs.mkv", 4.0}, Case{"vobsub.mkv", 2.0},
                         Case{"vobsub_pair.mkv", 4.0}, Case{"dvb.ts", 4.0}}) {
        SCOPED_TRACE(testing::Message() << c.file << " at " << c.seconds << " s");
        const std::string path = test::mediaPath(c.file);
        test::SubtitleDrawing drawing(path, 0, 320, 240);
        const auto ours =
            drawing.at(drawing.startTime() + static_cast<int64_t>(c.seconds * kSecond));
        const auto reference = test::mpvReference(path, 0, c.seconds);
        const auto ourCells = test::subtitleCells(ours, 16, 12);
        const auto theirCells = test::subtitleCells(reference, 16, 12);
        int differing = 0, shown = 0;
        for (std::size_t i = 0; i < ourCells.size(); ++i) {
            differing += ourCells[i] != theirCells[i];
            shown += theirCells[i];
        }
        EXPECT_GT(shown, 3);
        // Edges of glyphs may fall either side of a cell's threshold.
        EXPECT_LE(differing, std::max(2, shown / 10)) << "of " << shown << " cells";
        // Both pictures stay in the build tree, for a person to compare.
        const auto folder = test::scratchFolder(std::string(c.file) + "-" +
                                                std::to_string(static_cast<int>(c.seconds)));
        ours.save((folder / "lorvane.png").string());
        reference.save((folder / "mpv.png").string());
    }
}

}  // namespace
}  // namespace lorvane
