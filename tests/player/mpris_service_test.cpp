// The MPRIS service of a session with scripted back ends, driven through a real session bus (a
// private one: CTest runs this under dbus-run-session) from a second connection, as a desktop's
// media keys and panels would.
#include "player/mpris_service.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QUrl>

#include "library/png_codec.h"
#include "platform/defaults.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/scripted_player.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");

using test::processEventsUntil;

// A map as it comes off the bus: inside a variant it is still marshalled.
QVariantMap asMap(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

// What the client hears from the player.
class BusSignals : public QObject {
    Q_OBJECT

  public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        EXPECT_EQ(interface, MprisService::kPlayerInterface);
        changes.push_back(changed);
    }
    void seeked(qlonglong position) { seeks.push_back(position); }

  public:
    std::vector<QVariantMap> changes;
    std::vector<qlonglong> seeks;
};

std::vector<std::shared_ptr<MediaFile>> songs() {
    std::vector<std::shared_ptr<MediaFile>> files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        auto file = std::make_shared<MediaFile>();
        file->filename = std::string("/music/") + name;
        file->mediaType = MediaTypeAudio;
        file->duration = 100;
        files.push_back(file);
    }
    files[0]->title = "Ein Lied";
    files[0]->artist = "Die Band";
    files[0]->album = "Das Album";
    files[0]->albumTrackNumber = 7;
    return files;
}

class MprisServiceTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("XDG_CONFIG_HOME", test::scratchFolder("mpris-config").c_str(), 1);
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }

    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        session = makeSession();
        service = std::make_unique<MprisService>(*session);
        ASSERT_TRUE(service->publish());
        client.connect(service->serviceName(), MprisService::kObjectPath, kProperties,
                       "PropertiesChanged", &heard,
                       SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        client.connect(service->serviceName(), MprisService::kObjectPath,
                       MprisService::kPlayerInterface, "Seeked", &heard, SLOT(seeked(qlonglong)));
    }
    void TearDown() override {
        client.disconnect(service->serviceName(), MprisService::kObjectPath, kProperties,
                          "PropertiesChanged", &heard,
                          SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        client.disconnect(service->serviceName(), MprisService::kObjectPath,
                          MprisService::kPlayerInterface, "Seeked", &heard,
                          SLOT(seeked(qlonglong)));
    }

    std::unique_ptr<PlayerSession> makeSession() {
        auto playlist =
            std::make_shared<PlayList>(files, files.front(), PlayList::RepeatNone, false, false);
        return std::make_unique<PlayerSession>(
            playlist,
            [this](const MediaFile&) {
                players.push_back(std::make_shared<test::ScriptedPlayer>());
                players.back()->cover = nextCover;
                players.back()->cues = nextCues;
                return players.back();
            },
            nullptr, nullptr);
    }
    test::ScriptedPlayer& current() { return *players.back(); }

    // A method call from the client; the reply arrives once the player's event loop ran it.
    // Signals the player sent before the reply have been heard when this returns.
    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        auto message = QDBusMessage::createMethodCall(service->serviceName(),
                                                      MprisService::kObjectPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(message);
        EXPECT_TRUE(processEventsUntil([&] { return pending.isFinished(); }))
            << method.toStdString();
        QCoreApplication::sendPostedEvents();
        return pending.reply();
    }
    QDBusMessage control(const char* method, const QVariantList& arguments = {}) {
        return call(MprisService::kPlayerInterface, method, arguments);
    }
    QVariant property(const char* name, const QString& interface = MprisService::kPlayerInterface) {
        const auto reply = call(kProperties, "Get", {interface, QString(name)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QVariantMap metadata() { return asMap(property("Metadata")); }
    void setProperty(const char* name, const QVariant& value) {
        const auto reply = call(kProperties, "Set",
                                {MprisService::kPlayerInterface, QString(name),
                                 QVariant::fromValue(QDBusVariant(value))});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // The properties signalled since the last call, one map per signal.
    std::vector<QVariantMap> takeChanges() { return std::exchange(heard.changes, {}); }

    std::vector<std::shared_ptr<MediaFile>> files = songs();
    std::vector<std::shared_ptr<test::ScriptedPlayer>> players;
    std::optional<Image> nextCover;
    std::vector<CueTrack> nextCues;
    std::unique_ptr<PlayerSession> session;
    std::unique_ptr<MprisService> service;
    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "mpris-test-client");
    BusSignals heard;
};

TEST_F(MprisServiceTest, RemoteEventsWaitForTheLoadAndStopLeavesThePlayer) {
    session->start();
    // Still loading: nothing the remote asks for happens.
    for (const char* method : {"Play", "PlayPause", "Next", "Previous"}) {
        control(method);
    }
    control("Seek", {qlonglong(10'000'000)});
    EXPECT_FALSE(current().playing);
    EXPECT_TRUE(current().seeks.empty());
    EXPECT_EQ(players.size(), 1u);

    current().delegate->mediaPlayerFileLoaded();
    ASSERT_TRUE(current().playing);
    struct Step {
        const char* method;
        bool playingAfter;
    };
    const Step steps[] = {
        {"PlayPause", false}, {"PlayPause", true}, {"Pause", false}, {"Play", true}};
    for (const auto& step : steps) {
        control(step.method);
        EXPECT_EQ(current().playing, step.playingAfter) << step.method;
    }
    EXPECT_EQ(players.size(), 1u);
    EXPECT_FALSE(session->isDismissed());

    // Next and Previous step through the playlist as the player's own buttons do.
    control("Next");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(current().opened, files[1]);
    current().delegate->mediaPlayerFileLoaded();
    control("Previous");
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(current().opened, files[0]);

    const auto refused = control("OpenUri", {QString("file:///music/d.mp3")});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.NotSupported");

    // Stop leaves the player as its back button does: paused, and nothing more to control.
    current().delegate->mediaPlayerFileLoaded();
    ASSERT_TRUE(current().playing);
    control("Stop");
    EXPECT_TRUE(session->isDismissed());
    EXPECT_FALSE(current().playing);
    EXPECT_EQ(property("PlaybackStatus"), "Stopped");
}

TEST_F(MprisServiceTest, LoopStatusAndShuffleAreThePlaylistsBothWays) {
    EXPECT_EQ(property("LoopStatus"), "None");
    EXPECT_EQ(property("Shuffle"), false);
    const struct {
        const char* status;
        int mode;
    } loops[] = {{"Playlist", PlayList::RepeatAll},
                 {"Track", PlayList::RepeatOne},
                 {"None", PlayList::RepeatNone}};
    for (const auto& loop : loops) {
        setProperty("LoopStatus", QString(loop.status));
        EXPECT_EQ(session->playlist()->repeatMode(), loop.mode) << loop.status;
        EXPECT_EQ(property("LoopStatus"), loop.status);
        ASSERT_TRUE(processEventsUntil([&] { return !heard.changes.empty(); }));
        EXPECT_EQ(takeChanges(), (std::vector<QVariantMap>{{{"LoopStatus", loop.status}}}));
    }
    setProperty("LoopStatus", QString("Sideways"));
    EXPECT_EQ(session->playlist()->repeatMode(), PlayList::RepeatNone);

    setProperty("Shuffle", true);
    EXPECT_TRUE(session->playlist()->randomShuffle());
    ASSERT_TRUE(processEventsUntil([&] { return !heard.changes.empty(); }));
    EXPECT_EQ(takeChanges(), (std::vector<QVariantMap>{{{"Shuffle", true}}}));

    // The player's own buttons change what remote controls see.
    session->setRepeatMode(PlayList::RepeatAll);
    session->setRandomShuffle(false);
    EXPECT_EQ(property("LoopStatus"), "Playlist");
    EXPECT_EQ(property("Shuffle"), false);
}

TEST_F(MprisServiceTest, SetPositionNeedsTheCurrentTrackAndSeekMovesByAnOffset) {
    session->start();
    current().delegate->mediaPlayerFileLoaded();  // 100 s long
    const QString track = metadata().value("mpris:trackid").value<QDBusObjectPath>().path();
    ASSERT_FALSE(track.isEmpty());
    struct Case {
        QString track;
        qlonglong position;
        double expected;  // -1: ignored
    };
    const Case cases[] = {{"/org/lorvane/track/7", 50'000'000, -1},
                          {track, -1, -1},
                          {track, 100'000'001, -1},
                          {track, 25'000'000, 0.25}};
    for (const auto& c : cases) {
        const auto seeks = current().seeks;
        const auto seeked = heard.seeks;
        control("SetPosition", {QVariant::fromValue(QDBusObjectPath(c.track)), c.position});
        if (c.expected < 0) {
            EXPECT_EQ(current().seeks, seeks) << c.track.toStdString() << " " << c.position;
            EXPECT_EQ(heard.seeks, seeked);
        } else {
            ASSERT_EQ(current().seeks.size(), seeks.size() + 1);
            EXPECT_DOUBLE_EQ(current().seeks.back(), c.expected);
            ASSERT_TRUE(processEventsUntil([&] { return heard.seeks.size() > seeked.size(); }));
            EXPECT_EQ(heard.seeks.back(), c.position);
        }
    }
    EXPECT_EQ(property("Position").toLongLong(), 25'000'000);
    control("Seek", {qlonglong(10'000'000)});
    EXPECT_DOUBLE_EQ(current().seeks.back(), 0.35);
    control("Seek", {qlonglong(-60'000'000)});
    EXPECT_DOUBLE_EQ(current().seeks.back(), 0.0);
    ASSERT_TRUE(processEventsUntil([&] { return heard.seeks.size() == 3; }));
    EXPECT_EQ(heard.seeks, (std::vector<qlonglong>{25'000'000, 35'000'000, 0}));
    EXPECT_TRUE(current().playing);
    // Beyond the end is the next song.
    control("Seek", {qlonglong(100'000'001)});
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(current().opened, files[1]);
}

TEST_F(MprisServiceTest, ChangesOfStateTrackAndVolumeAreSignalled) {
    nextCover = Image{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    session->start();
    current().delegate->mediaPlayerFileLoaded();
    ASSERT_TRUE(processEventsUntil([&] { return !heard.changes.empty(); }));
    auto changes = takeChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].value("CanPlay").toBool());
    const QVariantMap first = asMap(changes[0].value("Metadata"));
    EXPECT_EQ(first, metadata());
    EXPECT_EQ(first.value("xesam:title"), "Ein Lied");
    EXPECT_EQ(first.value("xesam:artist").toStringList(), QStringList{"Die Band"});
    EXPECT_EQ(first.value("xesam:album"), "Das Album");
    EXPECT_EQ(first.value("xesam:trackNumber").toInt(), 7);
    EXPECT_EQ(first.value("mpris:length").toLongLong(), 100'000'000);
    // The cover is a PNG file the client can read.
    const QString cover = QUrl(first.value("mpris:artUrl").toString()).toLocalFile();
    ASSERT_FALSE(cover.isEmpty());
    std::ifstream png(cover.toStdString(), std::ios::binary);
    const auto picture = decodePng({std::istreambuf_iterator<char>(png), {}});
    ASSERT_TRUE(picture);
    EXPECT_EQ(*picture, *nextCover);

    // A state change says only that; the position is never signalled.
    for (const auto& [state, status] : {std::pair{0, "Playing"}, {1, "Paused"}, {0, "Playing"}}) {
        current().delegate->mediaPlayerStateChanged(state);
        ASSERT_TRUE(processEventsUntil([&] { return !heard.changes.empty(); }));
        EXPECT_EQ(takeChanges(), (std::vector<QVariantMap>{{{"PlaybackStatus", status}}}));
        EXPECT_EQ(property("PlaybackStatus"), status);
    }

    setProperty("Volume", 0.5);
    EXPECT_EQ(current().volume, 0.5f);
    EXPECT_EQ(property("Volume").toDouble(), 0.5);
    ASSERT_TRUE(processEventsUntil([&] { return !heard.changes.empty(); }));
    EXPECT_EQ(takeChanges(), (std::vector<QVariantMap>{{{"Volume", 0.5}}}));

    // The next song has no title, tags or cover: its file name stands for it.
    nextCover.reset();
    control("Next");
    current().delegate->mediaPlayerFileLoaded();
    ASSERT_TRUE(processEventsUntil([&] { return !heard.changes.empty(); }));
    const QVariantMap second = asMap(takeChanges().back().value("Metadata"));
    EXPECT_EQ(second.value("xesam:title"), "b.mp3");
    EXPECT_FALSE(second.contains("xesam:artist"));
    EXPECT_FALSE(second.contains("mpris:artUrl"));
    EXPECT_NE(second.value("mpris:trackid").value<QDBusObjectPath>(),
              first.value("mpris:trackid").value<QDBusObjectPath>());
    EXPECT_FALSE(QFile::exists(cover));
    EXPECT_EQ(current().volume, 0.5f);
}

// A song split by a CUE sheet: each track is named as it plays, and Next goes to the next track
// of the same file (the track id, which positions refer to, stays).
TEST_F(MprisServiceTest, CueTracksAreNamedAsTheyPlay) {
    nextCues = {{"Eins", 0, "Die Ärzte"}, {"Zwei", 30, "Zoë"}, {"Drei", 60, "Björk"}};
    session->start();
    current().delegate->mediaPlayerFileLoaded();
    ASSERT_TRUE(processEventsUntil([&] { return metadata().value("xesam:title") == "Eins"; }));
    const QVariantMap first = metadata();
    EXPECT_EQ(first.value("xesam:artist").toStringList(), QStringList{"Die Ärzte"});
    EXPECT_EQ(first.value("xesam:trackNumber").toInt(), 1);
    control("Next");
    EXPECT_EQ(players.size(), 1u);
    EXPECT_DOUBLE_EQ(current().position_, 0.3);
    ASSERT_TRUE(processEventsUntil([&] { return metadata().value("xesam:title") == "Zwei"; }));
    const QVariantMap second = metadata();
    EXPECT_EQ(second.value("xesam:artist").toStringList(), QStringList{"Zoë"});
    EXPECT_EQ(second.value("xesam:trackNumber").toInt(), 2);
    EXPECT_EQ(second.value("mpris:trackid").value<QDBusObjectPath>(),
              first.value("mpris:trackid").value<QDBusObjectPath>());
    // Once the move is done (the back end says where it got to), playing on into the last track
    // names it.
    current().delegate->mediaPlayerSetPositionFeedback(0.3);
    current().delegate->mediaPlayerPositionChanged(0.65, false);
    ASSERT_TRUE(processEventsUntil([&] { return metadata().value("xesam:title") == "Drei"; }));
}

// The rate is the playing speed: read, written within the range the player names, signalled, and
// kept for the next file; 0 pauses.
TEST_F(MprisServiceTest, TheRateIsThePlayingSpeed) {
    session->start();
    current().delegate->mediaPlayerFileLoaded();
    current().delegate->mediaPlayerStateChanged(0);
    EXPECT_EQ(property("MinimumRate").toDouble(), 0.25);
    EXPECT_EQ(property("MaximumRate").toDouble(), 4.0);
    EXPECT_EQ(property("Rate").toDouble(), 1.0);
    ASSERT_TRUE(processEventsUntil([&] { return !heard.changes.empty(); }));
    takeChanges();
    const std::pair<double, double> cases[] = {{1.5, 1.5}, {0.5, 0.5}, {9.0, 4.0}, {0.1, 0.25}};
    for (const auto& [asked, played] : cases) {
        setProperty("Rate", asked);
        EXPECT_EQ(current().parameters.speed, played) << asked;
        EXPECT_EQ(property("Rate").toDouble(), played) << asked;
        ASSERT_TRUE(processEventsUntil([&] { return !heard.changes.empty(); })) << asked;
        EXPECT_EQ(takeChanges(), (std::vector<QVariantMap>{{{"Rate", played}}})) << asked;
    }
    control("Next");
    EXPECT_EQ(current().parameters.speed, 0.25) << "the next file plays at the same speed";
    current().delegate->mediaPlayerFileLoaded();
    current().delegate->mediaPlayerStateChanged(0);
    setProperty("Rate", 0.0);
    EXPECT_FALSE(current().playing);
    EXPECT_EQ(property("Rate").toDouble(), 0.25);
}

// Above full volume up to half as loud again, as the player's own slider goes.
TEST_F(MprisServiceTest, TheVolumeGoesUpTo150Percent) {
    session->start();
    current().delegate->mediaPlayerFileLoaded();
    for (const auto& [asked, set] :
         {std::pair{1.5, 1.5f}, {1.2, 1.2f}, {3.0, 1.5f}, {-1.0, 0.0f}}) {
        setProperty("Volume", asked);
        EXPECT_EQ(current().volume, set) << asked;
        EXPECT_NEAR(property("Volume").toDouble(), set, 1e-6) << asked;
    }
}

TEST_F(MprisServiceTest, ThePlayerIsNamedAndQuitLeavesIt) {
    EXPECT_EQ(service->serviceName(), MprisService::kServiceName);
    EXPECT_EQ(property("Identity", kRoot), "Lorvane");
    EXPECT_EQ(property("DesktopEntry", kRoot), "lorvane");
    EXPECT_EQ(property("CanQuit", kRoot), true);
    EXPECT_EQ(property("CanRaise", kRoot), false);
    EXPECT_EQ(property("HasTrackList", kRoot), false);
    EXPECT_EQ(property("Rate"), 1.0);
    EXPECT_EQ(property("PlaybackStatus"), "Stopped");

    // A second player on the bus (its own connection, as another process) takes a name of its
    // own instance.
    auto other = makeSession();
    MprisService second(*other);
    ASSERT_TRUE(second.publish(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second-player")));
    EXPECT_TRUE(second.serviceName().startsWith(MprisService::kServiceName + ".instance"));
    // Without a bus there is nothing to publish on.
    MprisService third(*other);
    EXPECT_FALSE(third.publish(QDBusConnection(QStringLiteral("no-such-connection"))));

    session->start();
    current().delegate->mediaPlayerFileLoaded();
    call(kRoot, "Quit");
    EXPECT_TRUE(session->isDismissed());
    EXPECT_EQ(property("PlaybackStatus"), "Stopped");
}

}  // namespace
}  // namespace lorvane

#include "mpris_service_test.moc"
