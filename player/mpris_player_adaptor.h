/*
 * Declares the Qt adaptor that puts the player interface on D-Bus. Qt's meta-object system exposes
 * the properties, public slots and signal under the names written here, so renaming one changes
 * what clients see. Properties go through the lower-case accessors, method calls arrive at the
 * capitalised slots.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace lorvane {

// A forward declaration is enough, since the class holds only a reference and takes a pointer.
class MprisService;

// org.mpris.MediaPlayer2.Player: the remote control and the now-playing description. Opening
// addresses from outside is refused.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canControlNow)
    Q_PROPERTY(bool CanGoPrevious READ canControlNow)
    Q_PROPERTY(bool CanPlay READ canControlNow)
    Q_PROPERTY(bool CanPause READ canControlNow)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

  public:
    explicit MprisPlayerAdaptor(MprisService* service);

    QString playbackStatus() const;
    double rate() const;
    void setRate(double rate);
    double minimumRate() const;
    double maximumRate() const;
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    bool shuffle() const;
    void setShuffle(bool shuffle);
    qlonglong position() const;
    // Backs CanGoNext, CanGoPrevious, CanPlay and CanPause alike, so these four always agree.
    bool canControlNow() const;
    bool canSeek() const;
    // Constant, so a temporary loss of control shows up through canControlNow and not here.
    bool canControl() const { return true; }

  public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // Offset is relative and in microseconds: -5000000 asks for five seconds back.
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    // Qt fills in the trailing QDBusMessage itself, so clients see a method with the single
    // argument Uri.
    void OpenUri(const QString& Uri, const QDBusMessage& message);

  signals:
    // After a jump in the position (µs) that the client asked for.
    void Seeked(qlonglong Position);

  private:
    // Not owned: this is the adaptor's parent, which outlives it.
    MprisService& service_;
};

}  // namespace lorvane
