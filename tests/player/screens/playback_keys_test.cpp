// The keys that change what nothing else on the screen shows: each reaches the back end through
// the session and is said on the line above the picture.
#include <memory>

#include <gtest/gtest.h>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "fake_screen_player.h"
#include "player/player_session.h"
#include "player/screens/media_player_controller.h"
#include "support/qt_events.h"

namespace lorvane {
namespace {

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
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
        MediaPlayerController::Environment environment;
        environment.remoteControl = false;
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
        player->delegate->mediaPlayerFileLoaded();
    }
    QString said() const { return qobject_cast<QLabel*>(screen->onScreenLine())->text(); }

    QTemporaryDir config_;
    std::shared_ptr<test::FakeScreenPlayer> player;
    std::unique_ptr<MediaPlayerController> screen;
};

TEST_F(PlaybackKeysTest, EachKeyChangesItsParameterAndTheLineSaysSo) {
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
        EXPECT_NEAR(player->parameters.speed, c.speed, 1e-9) << c.said;
        EXPECT_NEAR(player->parameters.audioDelay, c.audioDelay, 1e-9) << c.said;
        EXPECT_NEAR(player->parameters.subtitleDelay, c.subtitleDelay, 1e-9) << c.said;
    }
    // The line goes after its moment.
    EXPECT_TRUE(test::processEventsUntil([&] { return screen->onScreenLine()->isHidden(); }));
}

// A back end that cannot step says so instead of doing nothing.
TEST_F(PlaybackKeysTest, APictureStepTheBackEndCannotDoIsExplained) {
    QTest::keyClick(screen.get(), Qt::Key_Period);
    EXPECT_TRUE(screen->onScreenLine()->isVisible());
    EXPECT_EQ(said(), "Picture steps need Lorvane's own engine");
}

}  // namespace
}  // namespace lorvane
