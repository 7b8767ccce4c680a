/*
 * Carries desktop media controls to the player session over D-Bus, and the session's state back.
 * Remote calls that need a file are checked with canControlNow or canSeek and then handed to the
 * session. The way back runs through the listener callbacks: they update metadata_, trackId_ and
 * duration_ where needed and end in refresh, which compares the properties with signalled_ and
 * sends the differences. Until publish succeeds, refresh keeps signalled_ current but sends
 * nothing. The session must outlive this object, because the destructor still calls it.
 */
#include "player/mpris_service.h"

#include <unistd.h>

#include <cmath>

#include "player/mpris_metadata.h"
#include "player/mpris_player_adaptor.h"
#include "player/mpris_root_adaptor.h"

namespace lorvane {

const QString MprisService::kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString MprisService::kServiceName = QStringLiteral("org.mpris.MediaPlayer2.lorvane");
const QString MprisService::kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

namespace {

const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

}  // namespace

// Both adaptors are children of this object, so Qt deletes them with it and ExportAdaptors finds
// them in publish. The metadata has to be cleared before signalledProperties takes the first
// snapshot, or that snapshot would lack the "no track" id.
MprisService::MprisService(PlayerSession& session)
    : session_(session), player_(new MprisPlayerAdaptor(this)) {
    new MprisRootAdaptor(this);
    clearMetadata();
    session_.addListener(this);
    signalled_ = signalledProperties();
}

MprisService::~MprisService() {
    session_.removeListener(this);
    if (bus_) {
        bus_->unregisterService(serviceName_);
        bus_->unregisterObject(kObjectPath);
    }
}

// Succeeds once at most: bus_ is set only after a name is taken, and a set bus_ turns further
// calls away.
bool MprisService::publish(const QDBusConnection& bus) {
    if (bus_ || !bus.isConnected()) {
        return false;
    }
    // The object first, so that a client that sees the name finds it.
    QDBusConnection connection = bus;
    if (!connection.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        return false;
    }
    // The plain name is tried first, then one with the process id, such as
    // org.mpris.MediaPlayer2.lorvane.instance4321 for process 4321. If both are refused, the
    // object is taken off the bus again.
    for (const QString& name :
         {kServiceName, kServiceName + QStringLiteral(".instance%1").arg(::getpid())}) {
        if (connection.registerService(name)) {
            bus_ = connection;
            serviceName_ = name;
            // Clients read the current values when they find the player, so changes are counted
            // from this moment.
            signalled_ = signalledProperties();
            return true;
        }
    }
    connection.unregisterObject(kObjectPath);
    return false;
}

bool MprisService::canControlNow() const {
    return session_.isFileLoaded() && !session_.isDismissed() && session_.mediaPlayer();
}

// The length is also the divisor in seek and setPosition, so both ask here first.
bool MprisService::canSeek() const {
    return canControlNow() && duration_ > 0;
}

// Not gated by canControlNow, so the player can also be left while a file is loading or after a
// load failed.
void MprisService::quit() {
    session_.dismiss();
}

// The session's own play checks for a back end but not for a loaded file; the gate here keeps
// remote calls out while a file is still opening.
void MprisService::play() {
    if (canControlNow()) {
        session_.play();
    }
}

void MprisService::pause() {
    if (canControlNow()) {
        session_.pause();
    }
}

void MprisService::playPause() {
    if (canControlNow()) {
        session_.togglePlayPause();
    }
}

void MprisService::stop() {
    if (canControlNow()) {
        session_.dismiss();
    }
}

void MprisService::next() {
    if (canControlNow()) {
        session_.nextTrack();
    }
}

void MprisService::previous() {
    if (canControlNow()) {
        session_.prevTrack();
    }
}

// Seconds to microseconds: a duration of 3.5 gives 3500000.
qlonglong MprisService::length() const {
    return canControlNow() ? static_cast<qlonglong>(std::llround(duration_ * 1e6)) : 0;
}

// The back end reports a fraction of the file, so 0.5 of 200 seconds gives 100000000. The check
// comes first because mediaPlayer() is dereferenced below.
qlonglong MprisService::position() const {
    if (!canControlNow()) {
        return 0;
    }
    return static_cast<qlonglong>(
        std::llround(safeFraction(session_.mediaPlayer()->position()) * duration_ * 1e6));
}

// Clients see no pause on the way, and are told where to.
void MprisService::moveTo(double fraction) {
    fraction = safeFraction(fraction);
    session_.jumpTo(fraction);
    // Position is not among the signalled properties, so this signal is how clients learn of a
    // jump. The value comes from the requested fraction, not from the engine: 0.25 of 240 seconds
    // gives 60000000.
    emit player_->Seeked(static_cast<qlonglong>(std::llround(fraction * duration_ * 1e6)));
}

// Beyond the end is the next track; before the start is the start.
void MprisService::seek(qlonglong offset) {
    if (!canSeek()) {
        return;
    }
    const qlonglong target = position() + offset;
    // With a length of 200 seconds, 15 seconds forward from 190 gives 205, past the end, so the
    // next track starts. A target exactly at the end is still a move within the file.
    if (target > length()) {
        session_.nextTrack();
        return;
    }
    moveTo(static_cast<double>(target) / static_cast<double>(length()));
}

// Only for the track playing now, and only within it.
void MprisService::setPosition(const QString& trackId, qlonglong position) {
    // A request made for an earlier track carries another id and is dropped, as is a position out
    // of range; neither is clamped.
    if (canSeek() && trackId == trackId_ && position >= 0 && position <= length()) {
        moveTo(static_cast<double>(position) / static_cast<double>(length()));
    }
}

QString MprisService::playbackStatus() const {
    if (!canControlNow()) {
        return QStringLiteral("Stopped");
    }
    // State 2 is the end of the file, on which the session moves to the next item; -1 is what it
    // sets when a load begins.
    switch (session_.state()) {
        case 0:
            return QStringLiteral("Playing");
        case 2:
            return QStringLiteral("Stopped");
        default:
            // Loaded but not started is paused as well.
            return QStringLiteral("Paused");
    }
}

// Needs no loaded file. Nothing is signalled from here; clients hear of a change through the
// listener callback and refresh.
void MprisService::setVolume(double volume) {
    session_.setVolume(static_cast<float>(volume));
}

void MprisService::setRate(double rate) {
    session_.setSpeed(rate);
}

QString MprisService::loopStatus() const {
    switch (session_.playlist()->repeatMode()) {
        case PlayList::RepeatAll:
            return QStringLiteral("Playlist");
        case PlayList::RepeatOne:
            return QStringLiteral("Track");
        default:
            return QStringLiteral("None");
    }
}

// An unknown word leaves the mode as it is. The session answers a change with playModeChanged,
// which runs refresh.
void MprisService::setLoopStatus(const QString& status) {
    if (status == QLatin1String("Playlist")) {
        session_.setRepeatMode(PlayList::RepeatAll);
    } else if (status == QLatin1String("Track")) {
        session_.setRepeatMode(PlayList::RepeatOne);
    } else if (status == QLatin1String("None")) {
        session_.setRepeatMode(PlayList::RepeatNone);
    }
}

bool MprisService::shuffle() const {
    return session_.playlist()->randomShuffle();
}

void MprisService::setShuffle(bool shuffle) {
    session_.setRandomShuffle(shuffle);
}

void MprisService::refuse(const QDBusMessage& call, const QString& text) {
    // Stops QtDBus from sending its automatic reply, so the error below is the one answer the
    // caller gets.
    call.setDelayedReply(true);
    if (bus_) {
        bus_->send(call.createErrorReply(QDBusError::NotSupported, text));
    }
}

void MprisService::fileLoaded(const MediaFile& file, int index, double duration) {
    // An unknown, infinite or negative duration becomes 0, which makes canSeek false and length 0.
    duration_ = std::isfinite(duration) && duration > 0 ? duration : 0;
    // The id is built from the place in playing order, so index 3 gives /org/lorvane/track/3; -1
    // means the file was not found in the list.
    trackId_ = index >= 0 ? QStringLiteral("/org/lorvane/track/%1").arg(index) : kNoTrack;
    QString artUrl;
    cover_.clear();
    if (file.mediaType != MediaTypeVideo) {
        if (const auto cover = session_.mediaPlayer()->coverImage()) {
            artUrl = cover_.write(*cover);
        }
    }
    metadata_ = mprisMetadata(file, trackId_, duration_, artUrl);
    refresh();
}

// The same file and track id (a position stays within the file), named as the track.
void MprisService::cueTrackChanged(const MediaFile& nowPlaying, int) {
    // The cover written when the file loaded still serves, so its address is carried over from the
    // old metadata before that is replaced.
    const QString artUrl = metadata_.value(QStringLiteral("mpris:artUrl")).toString();
    metadata_ = mprisMetadata(nowPlaying, trackId_, duration_, artUrl);
    refresh();
}

// The session has already marked the file as not loaded, so the refresh also turns the control
// properties off.
void MprisService::loadFailed(const MediaFile&, const std::string&) {
    clearMetadata();
    refresh();
}

void MprisService::stateChanged(int) {
    refresh();
}

void MprisService::dismiss() {
    clearMetadata();
    refresh();
}

// The argument is not used: refresh reads every property afresh from the session.
void MprisService::volumeChanged(float) {
    refresh();
}

void MprisService::parametersChanged(const PlaybackParameters&) {
    refresh();
}

void MprisService::playModeChanged(int, bool) {
    refresh();
}

// Signals nothing itself; the callbacks that use it call refresh afterwards, so clients get the
// cleared metadata and the changed controls in one signal.
void MprisService::clearMetadata() {
    duration_ = 0;
    trackId_ = kNoTrack;
    cover_.clear();
    metadata_ = {};
    // Wrapped as an object path because MPRIS gives the track id that D-Bus type; a plain QString
    // would go out as a string.
    metadata_.insert(QStringLiteral("mpris:trackid"),
                     QVariant::fromValue(QDBusObjectPath(kNoTrack)));
}

QVariantMap MprisService::signalledProperties() const {
    const bool control = canControlNow();
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata_},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("Rate"), rate()},
        {QStringLiteral("LoopStatus"), loopStatus()},
        {QStringLiteral("Shuffle"), shuffle()},
        {QStringLiteral("CanGoNext"), control},
        {QStringLiteral("CanGoPrevious"), control},
        {QStringLiteral("CanPlay"), control},
        {QStringLiteral("CanPause"), control},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

// Several changes travel in one signal, and an event that changed nothing sends none. A pause, for
// example, sends PlaybackStatus alone if nothing else differs.
void MprisService::refresh() {
    const QVariantMap now = signalledProperties();
    QVariantMap changed;
    for (auto property = now.begin(); property != now.end(); ++property) {
        if (signalled_.value(property.key()) != property.value()) {
            changed.insert(property.key(), property.value());
        }
    }
    signalled_ = now;
    if (!bus_ || changed.isEmpty()) {
        return;
    }
    // Built by hand because QtDBus does not send PropertiesChanged for adaptor properties by
    // itself.
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The last argument lists properties whose values are withheld; it is empty because the new
    // values are sent along.
    signal << kPlayerInterface << changed << QStringList();
    bus_->send(signal);
}

}  // namespace lorvane
