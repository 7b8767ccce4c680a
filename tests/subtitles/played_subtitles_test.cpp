// The engine playing a movie with a subtitle track into the GL output: the subtitles are drawn
// over the picture at that picture's own time, by the engine's clock, not by the text label.
#include <filesystem>

#include <gtest/gtest.h>

#include "drawn_subtitles.h"
#include "engine/media_controller.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "subtitles/external_subtitle_stream.h"
#include "subtitles/subtitle_log.h"
#include "subtitles/subtitle_tracks.h"
#include "support/eventually.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

using test::DrawnPicture;
using Kind = DrawnPicture::Kind;

constexpr int64_t kSecond = 1'000'000'000;

class PlayedSubtitlesTest : public testing::Test {
  protected:
    void play(const char* file, int track,
              const std::function<void(MediaController&)>& beforePlay = {}) {
        log_ = std::make_shared<SubtitleLog>(nullptr, [] { return int64_t{0}; });
        controller_ = std::make_shared<MediaController>(
            test::mediaPath(file), nullptr, nullptr, nullptr,
            std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>()), render_, log_);
        const SubtitleTracks tracks;
        ASSERT_TRUE(controller_->load(&tracks));
        controller_->setSubtitleStream(track);
        if (beforePlay) {
            beforePlay(*controller_);
        }
        controller_->seekFrame(0);
        controller_->play();
    }
    // Plays on until a picture at or after `seconds` is presented, pauses there and paints what
    // the view would show; `shown` is the time of that picture.
    DrawnPicture pausedAt(double seconds, int64_t& shown) {
        controller_->play();
        EXPECT_TRUE(test::eventually(
            [&] { return controller_->presentedPictureNanoseconds() >= seconds * kSecond; }));
        controller_->pause();
        shown = controller_->presentedPictureNanoseconds();
        DrawnPicture picture;
        EXPECT_TRUE(target_.paint(*render_));
        picture.width = target_.width();
        picture.height = target_.height();
        picture.rgba = target_.readPixels();
        return picture;
    }

    HeadlessGLTarget target_{320, 240};
    std::shared_ptr<GLVideoRender> render_ = std::make_shared<GLVideoRender>(320, 240);
    std::shared_ptr<SubtitleLog> log_;
    std::shared_ptr<MediaController> controller_;
};

TEST_F(PlayedSubtitlesTest, ScriptEventsShowWithTheirPicturesAndLeaveWithThem) {
    play("styled_ass.mkv", 0);
    int64_t shown = 0;
    const auto during = pausedAt(1.5, shown);
    ASSERT_LT(shown, 3 * kSecond + 900'000'000) << "paused too late to see the events";
    EXPECT_GT(during.count({38, 58, 130, 84}, Kind::Red), 20) << "sign";
    EXPECT_GT(during.count({40, 0, 280, 30}, Kind::Yellow), 20) << "top line";
    EXPECT_GT(during.count({20, 200, 300, 240}, Kind::White), 20) << "bottom line";

    // After their end, whatever comes next: the next events are elsewhere and in other colours.
    const auto after = pausedAt(4.02, shown);
    EXPECT_EQ(after.count({0, 0, 320, 100}, Kind::Red), 0) << "sign";
    EXPECT_EQ(after.count({0, 0, 320, 240}, Kind::Yellow), 0) << "top line";
    // The overlay drew them: the text label was never handed any of it.
    for (const auto& row : log_->rows()) {
        EXPECT_FALSE(row.shown) << row.text;
    }
}

TEST_F(PlayedSubtitlesTest, PicturesShowUntilTheirClear) {
    play("pgs.mkv", 0);
    int64_t shown = 0;
    const auto during = pausedAt(1.2, shown);
    ASSERT_LT(shown, 2 * kSecond + 900'000'000);
    EXPECT_GT(during.count({62, 182, 258, 218}, Kind::Red), 1000);
    // Cleared at 3 s; the next set is a green box at the top.
    const auto cleared = pausedAt(3.05, shown);
    EXPECT_EQ(cleared.count({0, 0, 320, 240}, Kind::Red), 0);
}

// How many rows of `region` hold pixels of `kind`: the height of the text there.
int rowsWith(const DrawnPicture& picture, DrawnPicture::Region region, Kind kind) {
    int rows = 0;
    for (int y = region.top; y < region.bottom; ++y) {
        rows += picture.count({region.left, y, region.right, y + 1}, kind) > 0;
    }
    return rows;
}

TEST_F(PlayedSubtitlesTest, SecondaryTrackShowsAtTheTopSmaller) {
    const DrawnPicture::Region top = {0, 0, 320, 80}, bottom = {0, 160, 320, 240};
    play("two_languages.mkv", 0, [](MediaController& controller) {
        controller.setSecondarySubtitleStream(1);
        EXPECT_EQ(controller.secondarySubtitleStream(), 1);
    });
    int64_t shown = 0;
    const auto both = pausedAt(1.5, shown);
    ASSERT_LT(shown, 3 * kSecond + 900'000'000);
    EXPECT_GT(both.count(bottom, Kind::Green), 20) << "the current track at the bottom";
    EXPECT_EQ(both.count(bottom, Kind::White), 0);
    EXPECT_GT(both.count(top, Kind::White), 20) << "the secondary track at the top";
    EXPECT_EQ(both.count(top, Kind::Green), 0);
    const int secondaryHeight = rowsWith(both, top, Kind::White);
    controller_.reset();

    // The same track as the current one is drawn at the bottom, full size.
    play("two_languages.mkv", 1);
    const auto alone = pausedAt(1.5, shown);
    EXPECT_LT(secondaryHeight, rowsWith(alone, bottom, Kind::White));
    EXPECT_EQ(alone.count(top, Kind::Coloured), 0);
}

TEST_F(PlayedSubtitlesTest, SubtitleFileFromAnywhereJoinsTheList) {
    const auto elsewhere = test::scratchFolder("downloads") / "Their subtitles.srt";
    std::filesystem::copy_file(test::mediaPath("overlap.srt"), elsewhere);
    play("pgs.mkv", -1, [&](MediaController& controller) {
        const auto tracks = ExternalSubtitleStream::read(elsewhere.string());
        ASSERT_TRUE(tracks && tracks->size() == 1);
        const int index = controller.addSubtitleStreams({tracks->front()});
        EXPECT_EQ(index, 1) << "after the film's own track";
        controller.setSubtitleStream(index);
    });
    int64_t shown = 0;
    const auto picture = pausedAt(2.05, shown);
    ASSERT_LT(shown, 2 * kSecond + 950'000'000) << "paused too late to see both cues";
    EXPECT_GT(picture.count({0, 150, 320, 240}, Kind::Green), 20);
    EXPECT_GT(picture.count({0, 150, 320, 240}, Kind::White), 20);
    EXPECT_EQ(picture.count({0, 0, 320, 240}, Kind::Red), 0) << "the film's own track is off";
}

}  // namespace
}  // namespace lorvane
