// Both back ends play films with subtitle tracks into the GL output: the engine and the system
// player (through the same subtitle reader) draw styled scripts and picture subtitles in place.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "backends/av_media_player.h"
#include "backends/media_player.h"
#include "backends/player_outputs.h"
#include "output/audio_graph.h"
#include "output/gl_video_render.h"
#include "output/headless_gl_target.h"
#include "output/null_audio_sink.h"
#include "subtitles/null_subtitle_render.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// Every call for a picture output returns the one `video`, so the test can paint from the same
// render that the player has been filling. Sound goes to a null sink and the subtitle render is a
// null one, which leaves the GL picture as the place where subtitles can be seen.
class GLOutputs : public PlayerOutputs {
  public:
    std::shared_ptr<AudioRender> createAudioRender() override {
        return std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>());
    }
    std::shared_ptr<VideoRender> createVideoRender() override { return video; }
    std::shared_ptr<SubtitleRender> createSubtitleRender() override {
        return std::make_shared<NullSubtitleRender>();
    }
    bool isSoundHeard() override { return false; }

    std::shared_ptr<GLVideoRender> video = std::make_shared<GLVideoRender>(320, 240);
};

class Delegate : public MediaPlayerDelegate {
  public:
    void mediaPlayerFileLoaded() override { ++loaded; }
    void mediaPlayerLoadingFailed() override { ++failed; }
    void mediaPlayerStateChanged(int state) override { lastState = state; }
    void mediaPlayerSetPositionFeedback(double) override {}
    void mediaPlayerPositionChanged(double, bool) override {}
    int loaded = 0, failed = 0, lastState = -1;
};

// Pixel counts by colour; the thresholds in `brightIn` exclude each other, so a pixel adds to one
// count at most.
struct Bright {
    int red = 0, green = 0, yellow = 0;
};

// Counts over columns `left` to `right` - 1 and rows `top` to `bottom` - 1, with row 0 at the top.
// The rectangle has to lie within 320 x 240, since the width is fixed in the index and nothing is
// clipped. Pixel (10, 2) starts at byte (2 * 320 + 10) * 4 = 2600. Pure yellow (255, 255, 0) is
// not counted as red, because its green is over 90, nor as green, because its red is over 110.
Bright brightIn(const std::vector<uint8_t>& rgba, int left, int top, int right, int bottom) {
    Bright found;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 320 + x) * 4];
            found.red += p[0] > 180 && p[1] < 90 && p[2] < 90;
            found.green += p[1] > 150 && p[0] < 110 && p[2] < 110;
            found.yellow += p[0] > 180 && p[1] > 180 && p[2] < 90;
        }
    }
    return found;
}

// The parameter picks the back end: true for `AVMediaPlayer`, false for `MediaPlayer`. Both have
// to meet the same pixel checks.
class DrawnSubtitlesTest : public testing::TestWithParam<bool> {
  protected:
    static void SetUpTestSuite() {
        // The application keeps references to `argc` and `argv`, so `arguments` is declared first
        // and, as statics are destroyed in reverse order, outlives it.
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }
    // Opens `name`, chooses its first subtitle track, plays past `seconds` and pauses there;
    // then paints what the view shows.
    std::vector<uint8_t> pausedPast(const std::string& name, double seconds,
                                    const std::string& addedFile = {}, int secondary = -1) {
        std::shared_ptr<MediaPlayerProtocol> player;
        if (GetParam()) {
            player = AVMediaPlayer::create(outputs_);
        } else {
            player = MediaPlayer::create(outputs_);
        }
        // A test may call this more than once; a count left from the last film would end the wait
        // for loading at once.
        delegate_.loaded = 0;
        player->setDelegate(&delegate_);
        auto file = std::make_shared<MediaFile>();
        file->filename = test::mediaPath(name);
        file->mediaType = MediaTypeVideo;
        player->openMediaFile(file);
        EXPECT_TRUE(test::processEventsUntil([&] { return delegate_.loaded > 0; }));
        player->setCurrentSubtitleStream(0);
        if (!addedFile.empty()) {
            player->addSubtitleFile(addedFile);
        }
        if (secondary >= 0) {
            player->setSecondarySubtitleStream(secondary);
        }
        player->play();
        const double duration = player->duration();
        // `position()` is a fraction of the duration: in a film of 6 seconds, 0.25 is 1.5 seconds.
        EXPECT_TRUE(
            test::processEventsUntil([&] { return player->position() * duration >= seconds; }));
        player->pause();
        // The picture must stand still before the position is read and the frame is painted, or
        // the two could belong to different moments.
        EXPECT_TRUE(test::processEventsUntil([&] { return !player->isPlaying(); }));
        // The pause lands somewhat after `seconds`, so each test checks this against an upper
        // limit before it trusts the pixels.
        reached_ = player->position() * duration;
        EXPECT_TRUE(target_.paint(*outputs_->video));
        // Nothing the player reports while it is being released may count towards the next film.
        player->setDelegate(nullptr);
        return target_.readPixels();
    }

    std::shared_ptr<GLOutputs> outputs_ = std::make_shared<GLOutputs>();
    // The same size as the render in `GLOutputs` and the row width in `brightIn`; all three have
    // to change together.
    HeadlessGLTarget target_{320, 240};
    Delegate delegate_;
    double reached_ = 0;
};

// The last check covers the lower half of the picture: the yellow line has to appear at the top
// and must not be repeated at the bottom.
TEST_P(DrawnSubtitlesTest, StyledScriptInPlace) {
    const auto picture = pausedPast("styled_ass.mkv", 1.5);
    ASSERT_LT(reached_, 3.9);
    EXPECT_GT(brightIn(picture, 38, 58, 130, 84).red, 20) << "the sign";
    EXPECT_GT(brightIn(picture, 40, 0, 280, 30).yellow, 20) << "the top line";
    EXPECT_EQ(brightIn(picture, 0, 120, 320, 240).yellow, 0);
}

TEST_P(DrawnSubtitlesTest, PictureSubtitleInPlace) {
    const auto picture = pausedPast("pgs.mkv", 1.5);
    ASSERT_LT(reached_, 2.9);
    // The rectangle is 196 x 36, or 7056 pixels, so about a seventh of it has to be red.
    EXPECT_GT(brightIn(picture, 62, 182, 258, 218).red, 1000);
    EXPECT_EQ(brightIn(picture, 0, 0, 320, 170).red, 0);
}

// A file from another folder, as "Add File…" or a drop gives it: its track joins the list
// after the film's own and shows instead of it.
TEST_P(DrawnSubtitlesTest, SubtitleFileFromAnywhere) {
    const auto elsewhere = test::scratchFolder("downloads") / "Their subtitles.srt";
    // `copy_file` throws when the target exists, and this test runs once for each back end, so the
    // scratch folder must come without the file.
    std::filesystem::copy_file(test::mediaPath("overlap.srt"), elsewhere);
    for (const char* film : {"pgs.mkv", "no_subtitles.mkv"}) {
        SCOPED_TRACE(film);
        const auto picture = pausedPast(film, 1.5, elsewhere.string());
        ASSERT_LT(reached_, 3.9);
        EXPECT_GT(brightIn(picture, 0, 150, 320, 240).green, 20);
        // The track inside pgs.mkv is drawn in red, as `PictureSubtitleInPlace` shows, so a single
        // red pixel would mean that it is still on.
        EXPECT_EQ(brightIn(picture, 0, 0, 320, 240).red, 0) << "the film's own track is off";
    }
}

TEST_P(DrawnSubtitlesTest, SecondaryTrackAtTheTop) {
    // Track 0 is the current one, chosen in `pausedPast`, and track 1 the secondary one; the empty
    // braces mean that no file is added.
    const auto picture = pausedPast("two_languages.mkv", 1.5, {}, 1);
    ASSERT_LT(reached_, 3.9);
    EXPECT_GT(brightIn(picture, 0, 160, 320, 240).green, 20) << "the current track";
    Bright top = brightIn(picture, 0, 0, 320, 80);
    EXPECT_EQ(top.green, 0);
    // `Bright` has no count for white: a white pixel fails all three of its colour tests.
    int white = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t* p = &picture[(static_cast<std::size_t>(y) * 320 + x) * 4];
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    }
    EXPECT_GT(white, 20) << "the secondary track";
}

// The generator turns the flag into the end of the test's name, so a failure reads as ".../Engine"
// or ".../SystemPlayer".
INSTANTIATE_TEST_SUITE_P(BothBackEnds, DrawnSubtitlesTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "SystemPlayer" : "Engine";
                         });

}  // namespace
}  // namespace lorvane
