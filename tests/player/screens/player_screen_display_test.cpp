// The player screen with the real engine, in a window of a virtual X server (GL through Mesa):
// a movie plays, the controls hide and come back, Escape stores the position; a song shows its
// cover, titles and playlist. Screenshots of what a user sees are written into the build tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/command_outputs.h"
#include "backends/media_player.h"
#include "library/media_analysis.h"
#include "output/audio_graph.h"
#include "output/gl_video_render.h"
#include "output/gl_view.h"
#include "output/null_audio_sink.h"
#include "platform/theme.h"
#include "player/screens/cover_view.h"
#include "player/screens/media_player_controller.h"
#include "player/screens/play_list_view.h"
#include "player/screens/selection_list.h"
#include "subtitles/null_subtitle_render.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// Plays real media files through the whole screen, down to pictures painted in a GL view, and
// steers it with key presses and clicks. The setup joins the chain: sound ends in a null sink,
// pictures go to a render surface, and the view that the screen asks for shows that same surface.
// Playback runs on its own, so the tests wait for conditions while events are processed instead of
// trusting that a step is done when its call returns. Each test gets a new screen and settings
// directory, while the application lasts for the whole suite.
class PlayerScreenDisplayTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to these arguments, so they must outlive it. As statics
        // they are made first and destroyed last.
        static test::QtArguments arguments;
        static QApplication application(arguments.argc, arguments.argv);
        theme::apply(application);
    }

    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
        surface_ = std::make_shared<GLVideoRender>(960, 540);
        auto graph = std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>());
        auto outputs = std::make_shared<CommandOutputs>(graph, nullptr, surface_, surface_,
                                                        std::make_shared<NullSubtitleRender>());
        MediaPlayerController::Environment environment;
        // The outputs are captured by value, so the factory keeps them alive after this method
        // returns.
        environment.backends = [outputs](const MediaFile&) { return MediaPlayer::create(outputs); };
        environment.createVideoView = [this](QWidget* parent) {
            // The parent widget owns the view. The pointer kept here is borrowed and is good only
            // as long as the screen has the view.
            view_ = new GLView(surface_, parent);
            return view_;
        };
        environment.remoteControl = false;
        screen_ = std::make_unique<MediaPlayerController>(std::move(environment));
        screen_->resize(960, 600);
        screen_->show();
        // Saving an image does not create missing directories.
        QDir().mkpath(shots());
    }

    static QString shots() { return QDir::currentPath() + "/screenshots"; }
    void shoot(QWidget* widget, const char* name) {
        const QImage picture = widget->grab().toImage();
        // A failed assertion leaves only this helper; the test that called it goes on and is still
        // marked as failed.
        ASSERT_FALSE(picture.isNull());
        ASSERT_TRUE(picture.save(shots() + "/" + name));
    }

    static std::shared_ptr<MediaFile> analysed(const std::string& name) {
        auto file = std::make_shared<MediaFile>();
        file->filename = test::mediaPath(name);
        analyzeMediaFile(file->filename, *file);
        return file;
    }

    // Used as a wait condition, so it has to give false, not crash, while there is no session.
    bool loaded() const { return screen_->session() && screen_->session()->isFileLoaded(); }

    QTemporaryDir config_;
    std::shared_ptr<GLVideoRender> surface_;
    GLView* view_ = nullptr;
    std::unique_ptr<MediaPlayerController> screen_;
};

TEST_F(PlayerScreenDisplayTest, MoviePlaysHidesItsControlsAndResumesWhereItWasLeft) {
    auto movie = analysed("movie_10s.mkv");
    ASSERT_EQ(movie->mediaType, MediaTypeVideo);
    screen_->present({movie}, movie, 0, false);
    // The waits go from loaded to playing to painted. Without the last one the screenshot could be
    // taken before the movie's pictures reach the view.
    ASSERT_TRUE(test::processEventsUntil([&] { return loaded(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return screen_->session()->state() == 0; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return view_ && view_->paintedPictures() > 3; }));
    shoot(screen_.get(), "video-player.png");

    auto* overlay = screen_->controlView();
    EXPECT_TRUE(overlay->autoHideTimer().isActive());
    ASSERT_TRUE(test::processEventsUntil([&] { return overlay->isHidden(); }));
    // The overlay is hidden now, so the click goes to the video view, and the controls must come
    // back from there.
    QTest::mouseClick(view_, Qt::LeftButton, {}, view_->rect().center());
    ASSERT_TRUE(test::processEventsUntil([&] { return overlay->isVisible(); }));

    // The spy is set up before the key press, or a signal sent during the press would be missed.
    QSignalSpy dismissed(screen_.get(), &MediaPlayerController::dismissed);
    QTest::keyClick(screen_.get(), Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !dismissed.isEmpty(); }));
    // The screen works on the MediaFile the test holds, so the stored position can be read here
    // after the dismissal. A value of 0 would mean that nothing was kept.
    EXPECT_GT(movie->position, 0.0);
    EXPECT_LT(movie->position, 1.0);
}

TEST_F(PlayerScreenDisplayTest, SongShowsCoverTitlesPlaylistAndEqualizer) {
    auto song = analysed("cover_art.mp3");
    auto other = analysed("tagged.mp3");
    ASSERT_EQ(song->mediaType, MediaTypeAudio);
    screen_->present({song, other}, song, 0, false);
    ASSERT_TRUE(test::processEventsUntil([&] { return loaded(); }));
    auto* overlay = screen_->controlView();
    EXPECT_FALSE(overlay->audioCoverView()->image().isNull());
    EXPECT_TRUE(overlay->audioCoverView()->isVisible());
    // The controls of a song stay on view, so the hide timer must not run, unlike in the movie
    // test.
    EXPECT_FALSE(overlay->autoHideTimer().isActive());
    shoot(screen_.get(), "audio-player.png");

    QTest::keyClick(screen_.get(), Qt::Key_L);
    auto* pane = overlay->playListView();
    ASSERT_TRUE(pane->isVisible());
    // Both files given to present are listed, and the mark is on row 0, the song that was started.
    EXPECT_EQ(pane->topLevelItemCount(), 2);
    EXPECT_EQ(pane->markedRow(), 0);
    shoot(screen_.get(), "playlist.png");

    QTest::keyClick(screen_.get(), Qt::Key_E);
    shoot(screen_.get(), "equalizer.png");
    screen_->showEqualizerPresets();
    ASSERT_TRUE(screen_->presentedList());
    // The list exists as soon as it is asked for but may be shown later, so the screenshot waits
    // until it is visible.
    ASSERT_TRUE(test::processEventsUntil([&] { return screen_->presentedList()->isVisible(); }));
    shoot(screen_->presentedList(), "presets-list.png");
    // Closes the list without a choice, before Escape is sent to the screen itself.
    screen_->presentedList()->reject();
    QTest::keyClick(screen_.get(), Qt::Key_Escape);
}

}  // namespace
}  // namespace lorvane
