// The player screen on a private session bus: media keys over MPRIS reach it, and a playing
// video keeps the desktop awake through a stand-in for its screen saver service.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QScopeGuard>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "fake_screen_player.h"
#include "platform/defaults.h"
#include "player/mpris_service.h"
#include "player/screens/media_player_controller.h"
#include "support/fake_screen_saver.h"
#include "support/qt_events.h"

namespace lorvane {
namespace {

using test::FakeScreenSaver;

TEST(PlayerScreenBusTest, MediaKeysDriveTheScreenAndAPlayingVideoInhibitsIdling) {
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    // A connection with its own name is a separate client on the bus, apart from the one the
    // player uses.
    QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
    ASSERT_TRUE(desktop.isConnected()) << "no session bus";
    QThread desktopThread;
    desktopThread.start();
    FakeScreenSaver saver;
    // The saver's slots now run on the other thread, so it can answer even while the main thread
    // waits for it.
    saver.moveToThread(&desktopThread);
    // Declared after the thread and the saver, so it runs before either is destroyed, also when a
    // failed assertion returns early. A QThread must not be destroyed while it still runs.
    const auto stop = qScopeGuard([&] {
        desktopThread.quit();
        desktopThread.wait();
    });
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/ScreenSaver", &saver,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService("org.freedesktop.ScreenSaver"));

    std::shared_ptr<test::FakeScreenPlayer> player;
    MediaPlayerController::Environment environment;
    environment.backends = [&](const MediaFile&) {
        player = std::make_shared<test::FakeScreenPlayer>();
        return player;
    };
    environment.createVideoView = [](QWidget* parent) { return new QWidget(parent); };
    MediaPlayerController screen(std::move(environment));
    screen.show();
    auto movie = std::make_shared<MediaFile>();
    movie->filename = "/media/movie.mkv";
    movie->mediaType = MediaTypeVideo;
    movie->duration = 100;
    screen.present({movie}, movie, 0, false);
    ASSERT_TRUE(player);
    player->delegate->mediaPlayerFileLoaded();
    ASSERT_TRUE(player->playing);
    // The list holds the cookies granted so far and does not shrink on release: it reads 8 here,
    // and 8 and 9 after the second start below.
    EXPECT_EQ(saver.held(), QList<uint>{8});
    EXPECT_TRUE(saver.released().isEmpty());

    // The environment above leaves the remote control at its default, and the calls below need it
    // to be on.
    ASSERT_TRUE(screen.remoteControl());
    const QString service = screen.remoteControl()->serviceName();
    ASSERT_FALSE(service.isEmpty());
    // The screen answers from this same thread, so a blocking call would wait for a reply that
    // cannot be sent.
    auto press = [&](const char* method) {
        return desktop.asyncCall(QDBusMessage::createMethodCall(
            service, MprisService::kObjectPath, MprisService::kPlayerInterface, method));
    };
    auto pause = press("PlayPause");
    ASSERT_TRUE(test::processEventsUntil([&] { return pause.isFinished(); }));
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(saver.released(), QList<uint>{8}) << "the cookie that was granted";
    // The button shows what a press would do next, hence the play image while paused.
    EXPECT_EQ(screen.controlView()
                  ->findChild<QToolButton*>("playPauseButton")
                  ->property("image")
                  .toString(),
              "PlayButton");

    auto play = press("Play");
    ASSERT_TRUE(test::processEventsUntil([&] { return play.isFinished(); }));
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(saver.held(), (QList<uint>{8, 9}));

    // The volume both ways: the desktop's setting shows on the overlay and is kept, and the
    // overlay's Down key is what the desktop reads next.
    auto properties = [&](const char* method, const QVariantList& arguments) {
        auto call = QDBusMessage::createMethodCall(service, MprisService::kObjectPath,
                                                   "org.freedesktop.DBus.Properties", method);
        call.setArguments(arguments);
        auto pending = desktop.asyncCall(call);
        EXPECT_TRUE(test::processEventsUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    };
    const QString playerInterface = MprisService::kPlayerInterface;
    // The Set call expects its value wrapped as a D-Bus variant; a bare double would give the
    // message another signature.
    properties("Set", {playerInterface, QString("Volume"), QVariant::fromValue(QDBusVariant(0.3))});
    EXPECT_FLOAT_EQ(player->volume, 0.3f);
    EXPECT_EQ(screen.controlView()->volumeSlider()->value(), 30);
    // The fallback of -1 tells a preference that was never stored from a real volume. The bus
    // value 0.3 is kept as 30.
    EXPECT_EQ(Defaults::integer(MediaPlayerController::kVolumePreference, -1), 30);

    // One press takes 5 off the slider, 30 to 25, which the desktop then reads as 0.25.
    QTest::keyClick(&screen, Qt::Key_Down);
    EXPECT_EQ(screen.controlView()->volumeSlider()->value(), 25);
    const QDBusMessage read = properties("Get", {playerInterface, QString("Volume")});
    // An error reply is a message too, so its type is checked before the value is unpacked.
    ASSERT_EQ(read.type(), QDBusMessage::ReplyMessage) << read.errorMessage().toStdString();
    EXPECT_NEAR(read.arguments().value(0).value<QDBusVariant>().variant().toDouble(), 0.25, 1e-6);
}

}  // namespace
}  // namespace lorvane
