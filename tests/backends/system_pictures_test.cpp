// The system player's pictures as the file means them: turned by the stream's orientation,
// widened by its sample aspect ratio and deinterlaced, rendered through the GL output on Mesa
// and compared with FFmpeg's own decode of the same picture.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "backends/av_media_player.h"
#include "backends/player_outputs.h"
#include "output/audio_graph.h"
#include "output/gl_video_render.h"
#include "output/headless_gl_target.h"
#include "output/null_audio_sink.h"
#include "subtitles/null_subtitle_render.h"
#include "support/picture_reference.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// Hands the player a renderer the test made itself: createVideoRender returns the same object on
// each call, so the test can read back what was drawn. Sound goes into a NullAudioSink.
class PictureOutputs : public PlayerOutputs {
  public:
    explicit PictureOutputs(std::shared_ptr<VideoRender> video) : video(std::move(video)) {}
    std::shared_ptr<AudioRender> createAudioRender() override {
        return std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>());
    }
    std::shared_ptr<VideoRender> createVideoRender() override { return video; }
    std::shared_ptr<SubtitleRender> createSubtitleRender() override {
        return std::make_shared<NullSubtitleRender>();
    }
    bool isSoundHeard() override { return false; }

    std::shared_ptr<VideoRender> video;
};

// Counts the two outcomes of loading, which is what open() waits on, and ignores the other
// callbacks.
class NullDelegate : public MediaPlayerDelegate {
  public:
    void mediaPlayerFileLoaded() override { ++loaded; }
    void mediaPlayerLoadingFailed() override { ++failed; }
    void mediaPlayerStateChanged(int) override {}
    void mediaPlayerSetPositionFeedback(double) override {}
    void mediaPlayerPositionChanged(double, bool) override {}
    int loaded = 0, failed = 0;
};

class SystemPicturesTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps a reference to argc and uses argv for its whole life. As statics
        // in this order, the arguments are built first and destroyed last.
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }
    // Opens `name` on the system player drawing into `video`; plays it when `play`.
    std::shared_ptr<AVMediaPlayer> open(const std::string& name, std::shared_ptr<VideoRender> video,
                                        Deinterlacing deinterlacing = Deinterlacing::Automatic) {
        // Clears the counts of an earlier open; otherwise a second open in the same test would see
        // the old result and stop waiting at once.
        delegate_ = {};
        auto player = AVMediaPlayer::create(std::make_shared<PictureOutputs>(std::move(video)));
        // The player gets a plain pointer to a fixture member, so it must not outlive the test. It
        // is set before openMediaFile so that no outcome goes uncounted.
        player->setDelegate(&delegate_);
        player->setDeinterlacing(deinterlacing);
        auto file = std::make_shared<MediaFile>();
        file->filename = test::mediaPath(name);
        file->mediaType = MediaTypeVideo;
        player->openMediaFile(file);
        // The sum turns nonzero on either outcome, so a failed load ends the wait too and is
        // reported by the next check. These are EXPECTs because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(test::processEventsUntil([&] { return delegate_.loaded + delegate_.failed; }));
        EXPECT_EQ(delegate_.failed, 0) << name;
        return player;
    }
    NullDelegate delegate_;
};

TEST_F(SystemPicturesTest, PicturesShowAsFFmpegShowsThem) {
    struct Case {
        const char* name;
        int width, height;
    };
    // Sizes are those of the picture as displayed: a quarter turn swaps 320x180 to 180x320. The
    // two anamorphic widths agree with one stored width of 360, as 360 * 64 / 45 = 512 and 360 *
    // 16 / 15 = 384.
    for (const Case& c : {
             Case{"phone_upright.mp4", 320, 180},
             Case{"phone_rotated_90.mp4", 180, 320},
             Case{"phone_rotated_180.mov", 320, 180},
             Case{"phone_rotated_270.mov", 180, 320},
             Case{"phone_rotated_270.mp4", 180, 320},
             Case{"anamorphic_64_45.mp4", 512, 288},
             Case{"anamorphic_16_15.mp4", 384, 288},
         }) {
        SCOPED_TRACE(c.name);
        auto render = std::make_shared<GLVideoRender>(c.width, c.height);
        HeadlessGLTarget target(c.width, c.height);
        // Held to the end of the round although nothing calls it again, so the player still exists
        // while its picture is painted.
        const auto player = open(c.name, render);
        // The picture shown once loaded, before anything plays.
        ASSERT_TRUE(target.paint(*render));
        const auto shown = target.readPixels();
        const auto reference = test::ffmpegPicture(
            test::mediaPath(c.name),
            "scale=" + std::to_string(c.width) + ":" + std::to_string(c.height), "yuv420p");
        const auto expected = test::outputRgba(reference, c.width, c.height);
        ASSERT_EQ(shown.size(), expected.size());
        // The two pictures are scaled and converted by different code, so a tolerance is allowed
        // instead of equality.
        EXPECT_LT(test::largestRegionDifference(shown, expected, c.width, c.height, 8, 8), 12.0);
    }
}

TEST_F(SystemPicturesTest, InterlacedPicturesAreDeinterlacedUnlessSwitchedOff) {
    const auto progressive =
        test::ffmpegPicture(test::mediaPath("progressive_576p25.mkv"), "", "gray", 10);
    // Gray has one byte per pixel, so this also keeps rowDifference from reading past a short or
    // empty picture.
    ASSERT_EQ(progressive.size(), 720u * 576);
    const double whole = test::rowDifference(progressive.data(), 720, 576, 720);
    for (const auto mode :
         {Deinterlacing::Automatic, Deinterlacing::Always, Deinterlacing::Never}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto render = std::make_shared<test::KeptPictureRender>(10);
        const auto player = open("interlaced_576i25.mp4", render, mode);
        // Unlike the test above, this one needs playback: the render keeps a later picture, not
        // the one shown on loading.
        player->play();
        ASSERT_TRUE(test::processEventsUntil([&] { return render->kept(); }));
        const auto planes = render->yuv420();
        // The Y plane comes first in the buffer, so only brightness is measured, like the gray
        // reference.
        const double drawn =
            test::rowDifference(planes.data(), render->width(), render->height(), render->width());
        if (mode == Deinterlacing::Never) {
            // Woven fields come from two moments, so neighbouring rows differ wherever something
            // moved. The gap between the margins of 20 and 3 keeps a half-deinterlaced picture
            // from passing as either.
            EXPECT_GT(drawn, whole + 20.0);
        } else {
            EXPECT_LT(drawn, whole + 3.0) << "progressive " << whole;
        }
    }
}

}  // namespace
}  // namespace lorvane
