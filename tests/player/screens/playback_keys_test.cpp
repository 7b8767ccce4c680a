// The keys that change what nothing else on the screen shows: each reaches the back end through
// the session and is said on the line above the picture.
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "fake_screen_player.h"
#include "player/player_session.h"
#include "player/screens/media_player_control_view.h"
#include "player/screens/media_player_controller.h"
#include "player/screens/position_slider.h"
#include "support/qt_events.h"

namespace lorvane {
namespace {

// Sends key presses and pointer events to a player screen whose back end is a fake, then compares
// the on-screen line, the labels and the parameters that arrived at the fake. The fixture builds a
// new screen with a movie of 100 seconds for each test and keeps the fake that the screen's
// factory made, so a test can also play the engine's part through the delegate. The rows of key
// cases are running totals: each holds the state after its own key and those before it, so they
// have to be sent in order.
struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* said;
    double speed;
    double audioDelay;
    double subtitleDelay;
};

class PlaybackKeysTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(config_.isValid());
        // This has to come before the screen is made, because a new path does not reach QSettings
        // objects that already exist. The directory belongs to one test, so no preference is
        // carried over from another.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
        MediaPlayerController::Environment environment;
        environment.remoteControl = false;
        // The factory shares the fake with the screen, so what the test reads is the object in
        // use. It must have run by the time present returns, which the check below relies on.
        environment.backends = [this](const MediaFile&) {
            player = std::make_shared<test::FakeScreenPlayer>();
            return player;
        };
        screen = std::make_unique<MediaPlayerController>(environment);
        screen->resize(640, 480);
        screen->show();
        auto movie = std::make_shared<MediaFile>();
        movie->filename = "/films/movie.mkv";
        movie->mediaType = MediaTypeVideo;
        movie->duration = 100;
        screen->present({movie}, movie, 0, false);
        ASSERT_TRUE(player);
        // The fake opens no file, so the test itself reports it as loaded.
        player->delegate->mediaPlayerFileLoaded();
    }
    QString said() const { return qobject_cast<QLabel*>(screen->onScreenLine())->text(); }

    QTemporaryDir config_;
    std::shared_ptr<test::FakeScreenPlayer> player;
    // Declared last and so destroyed first, while the fake and the settings directory still exist.
    std::unique_ptr<MediaPlayerController> screen;
};

TEST_F(PlaybackKeysTest, EachKeyChangesItsParameterAndTheLineSaysSo) {
    // Speed moves by a factor: 1.1, then 1.1 * 1.1 = 1.21, back to 1, then 1 / 1.1 = 0.909, said
    // as 0.91. Delays move by steps: the audio goes 0, 50, 0, -50 ms and the subtitles 0, 100, 0
    // ms. A negative delay is said with a real minus sign (U+2212), and zero has no sign.
    const KeyCase cases[] = {
        {Qt::Key_BracketRight, Qt::NoModifier, "Speed 1.10\u00d7", 1.1, 0, 0},
        {Qt::Key_BracketRight, Qt::NoModifier, "Speed 1.21\u00d7", 1.21, 0, 0},
        {Qt::Key_Backspace, Qt::NoModifier, "Speed 1.00\u00d7", 1.0, 0, 0},
        {Qt::Key_BracketLeft, Qt::NoModifier, "Speed 0.91\u00d7", 1.0 / 1.1, 0, 0},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "Audio delay +50 ms", 1.0 / 1.1,
         0.05, 0},
        {Qt::Key_Minus, Qt::ControlModifier, "Audio delay 0 ms", 1.0 / 1.1, 0, 0},
        {Qt::Key_Minus, Qt::ControlModifier, "Audio delay \u221250 ms", 1.0 / 1.1, -0.05, 0},
        {Qt::Key_X, Qt::ControlModifier, "Subtitle delay +100 ms", 1.0 / 1.1, -0.05, 0.1},
        {Qt::Key_Z, Qt::ControlModifier, "Subtitle delay 0 ms", 1.0 / 1.1, -0.05, 0},
    };
    for (const KeyCase& c : cases) {
        QTest::keyClick(screen.get(), static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(said().toStdString(), c.said);
        EXPECT_TRUE(screen->onScreenLine()->isVisible()) << c.said;
        // The tolerance allows for rounding in repeated steps but not for a speed rounded to the
        // two digits on the line: 0.91 would fail against 0.90909.
        EXPECT_NEAR(player->parameters.speed, c.speed, 1e-9) << c.said;
        EXPECT_NEAR(player->parameters.audioDelay, c.audioDelay, 1e-9) << c.said;
        EXPECT_NEAR(player->parameters.subtitleDelay, c.subtitleDelay, 1e-9) << c.said;
    }
    // The line goes after its moment.
    EXPECT_TRUE(test::processEventsUntil([&] { return screen->onScreenLine()->isHidden(); }));
}

// Repeat and shuffle (from their keys or buttons) are said too, for when the controls hide.
TEST_F(PlaybackKeysTest, RepeatAndShuffleAreSaid) {
    screen->setRepeatMode(1);
    EXPECT_EQ(said(), "Repeat all");
    screen->setRandomShuffle(true);
    EXPECT_EQ(said(), "Shuffle on");
    EXPECT_TRUE(screen->onScreenLine()->isVisible());
    screen->setRepeatMode(0);
    EXPECT_EQ(said(), "Repeat off");
}

// A back end that cannot step says so instead of doing nothing.
TEST_F(PlaybackKeysTest, APictureStepTheBackEndCannotDoIsExplained) {
    QTest::keyClick(screen.get(), Qt::Key_Period);
    EXPECT_TRUE(screen->onScreenLine()->isVisible());
    EXPECT_EQ(said(), "Picture steps need Lorvane's own engine");
}

// Over the position bar the time under the pointer shows beside it; while the handle is dragged
// the time label follows the hand, not the position the player last reported.
TEST_F(PlaybackKeysTest, TheBarShowsTheTimeUnderThePointerAndWhileDragging) {
    screen->controlView()->reveal();
    PositionSlider* bar = screen->controlView()->positionSlider();
    // Measures from the middle over nine tenths of the width, which keeps clear of the ends. On a
    // bar 400 wide, 0.25 gives 200 - 90 = 110. Read over the full width that is 27.5 of 100
    // seconds, still within the 3 allowed below.
    const auto at = [&](double fraction) {
        return QPoint(bar->width() / 2 + static_cast<int>((fraction - 0.5) * bar->width() * 0.9),
                      bar->height() / 2);
    };
    for (const double fraction : {0.25, 0.75}) {
        QMouseEvent move(QEvent::MouseMove, at(fraction), bar->mapToGlobal(at(fraction)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        ASSERT_TRUE(test::processEventsUntil([] { return QToolTip::isVisible(); }));
        const QString shown = QToolTip::text();
        // Reads minutes and seconds from text such as 00:01:15, which gives 60 + 15 = 75. The
        // hours are skipped, as the movie lasts 100 seconds.
        const int seconds = shown.mid(3, 2).toInt() * 60 + shown.mid(6, 2).toInt();
        EXPECT_NEAR(seconds, fraction * 100, 3) << shown.toStdString();
    }

    QTest::mousePress(bar, Qt::LeftButton, {}, at(0.3));
    player->delegate->mediaPlayerPositionChanged(0.1, false);
    QMouseEvent drag(QEvent::MouseMove, at(0.6), bar->mapToGlobal(at(0.6)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drag);
    // This report comes after the drag, so a label that followed the player would now be far from
    // the 60 seconds under the hand.
    player->delegate->mediaPlayerPositionChanged(0.35, false);
    const QString label = screen->controlView()->timeLabel()->text();
    const int seconds = label.mid(3, 2).toInt() * 60 + label.mid(6, 2).toInt();
    EXPECT_NEAR(seconds, 60, 3) << label.toStdString();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at(0.6));
}

// I shows how the file plays; Escape closes that first.
TEST_F(PlaybackKeysTest, IShowsHowTheFilePlays) {
    QTest::keyClick(screen.get(), Qt::Key_I);
    ASSERT_TRUE(screen->infoOverlay()->isVisible());
    EXPECT_TRUE(screen->infoOverlay()->text().contains("How is this playing?"));
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    EXPECT_TRUE(screen->infoOverlay()->isHidden());
    EXPECT_TRUE(screen->isVisible()) << "Escape closed the overlay, not the player";
}

}  // namespace
}  // namespace lorvane
