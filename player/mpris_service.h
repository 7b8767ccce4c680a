#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "player/cover_art_file.h"
#include "player/player_session.h"

namespace lorvane {

class MprisPlayerAdaptor;

// The session as a desktop's media keys and "now playing" panels see it: MPRIS 2 on the session
// bus. Listens to the session, answers the two adaptors, and signals property changes. Remote
// events count only while the current file is loaded, as the player's own controls. Main thread.
class MprisService : public QObject, public PlayerSessionListener {
  public:
    static const QString kObjectPath;
    static const QString kServiceName;
    static const QString kPlayerInterface;

    explicit MprisService(PlayerSession& session);
    ~MprisService() override;
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // Puts the player on `bus` under kServiceName, or under a name of its own instance when
    // another player holds that. False, and nothing said, when there is no bus.
    bool publish(const QDBusConnection& bus = QDBusConnection::sessionBus());
    // The bus name taken; empty when not published.
    QString serviceName() const { return serviceName_; }

    // org.mpris.MediaPlayer2
    void quit();

    // org.mpris.MediaPlayer2.Player
    void play();
    void pause();
    void playPause();
    // Leaves the player as its back button does, keeping the resume point.
    void stop();
    void next();
    void previous();
    void seek(qlonglong offset);
    void setPosition(const QString& trackId, qlonglong position);
    QString playbackStatus() const;
    QVariantMap metadata() const { return metadata_; }
    // In µs.
    qlonglong position() const;
    double volume() const { return session_.volume(); }
    void setVolume(double volume);
    double rate() const { return session_.speed(); }
    void setRate(double rate);
    // "None", "Track" or "Playlist".
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    bool shuffle() const;
    void setShuffle(bool shuffle);
    // A file is loaded and the player is still there: remote events count.
    bool canControlNow() const;
    // ... and the file has a length to seek in.
    bool canSeek() const;
    // Answers `call` with a "not supported" error.
    void refuse(const QDBusMessage& call, const QString& text);

    // PlayerSessionListener
    void fileLoaded(const MediaFile& file, int index, double duration) override;
    void cueTrackChanged(const MediaFile& nowPlaying, int track) override;
    void loadFailed(const MediaFile& file, const std::string& alertText) override;
    void stateChanged(int state) override;
    void dismiss() override;
    void volumeChanged(float volume) override;
    void parametersChanged(const PlaybackParameters& parameters) override;
    void playModeChanged(int repeatMode, bool randomShuffle) override;

  private:
    // The properties that are signalled when they change (all but the position).
    QVariantMap signalledProperties() const;
    // Signals what changed since the last call.
    void refresh();
    void clearMetadata();
    // The length of the current file in µs; 0 when it has none or nothing is loaded.
    qlonglong length() const;
    void moveTo(double fraction);

    PlayerSession& session_;
    MprisPlayerAdaptor* player_;
    std::optional<QDBusConnection> bus_;
    QString serviceName_;
    QVariantMap metadata_;
    QString trackId_;
    double duration_ = 0;
    CoverArtFile cover_;
    QVariantMap signalled_;
};

}  // namespace lorvane
