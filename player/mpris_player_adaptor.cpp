/*
 * Passes D-Bus property access and method calls on to the MprisService the adaptor is attached to,
 * and keeps no playback state itself. The rate limits are the exception: they come from
 * PlayerSession constants. A little translation happens on the way, where a rate of 0 becomes a
 * pause and a track path becomes a plain string.
 */
#include "player/mpris_player_adaptor.h"

#include "player/mpris_service.h"
#include "player/player_session.h"

namespace lorvane {

// The service becomes the QObject parent, which is how Qt finds the adaptor on a registered object
// and what deletes it. It is dereferenced here, so it must not be null.
MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(*service) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    return service_.playbackStatus();
}

double MprisPlayerAdaptor::rate() const {
    return service_.rate();
}

// Rate 0 means "pause"; other rates are the playing speed, within the player's range.
void MprisPlayerAdaptor::setRate(double rate) {
    // The comparison is exact: 0.0 pauses, while 0.01 still goes to the service as a speed.
    if (rate == 0.0) {
        service_.pause();
    } else {
        service_.setRate(rate);
    }
}

double MprisPlayerAdaptor::minimumRate() const {
    return PlayerSession::kSlowest;
}

double MprisPlayerAdaptor::maximumRate() const {
    return PlayerSession::kFastest;
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return service_.metadata();
}

double MprisPlayerAdaptor::volume() const {
    return service_.volume();
}

void MprisPlayerAdaptor::setVolume(double volume) {
    service_.setVolume(volume);
}

QString MprisPlayerAdaptor::loopStatus() const {
    return service_.loopStatus();
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status) {
    service_.setLoopStatus(status);
}

bool MprisPlayerAdaptor::shuffle() const {
    return service_.shuffle();
}

void MprisPlayerAdaptor::setShuffle(bool shuffle) {
    service_.setShuffle(shuffle);
}

qlonglong MprisPlayerAdaptor::position() const {
    return service_.position();
}

bool MprisPlayerAdaptor::canControlNow() const {
    return service_.canControlNow();
}

bool MprisPlayerAdaptor::canSeek() const {
    return service_.canSeek();
}

void MprisPlayerAdaptor::Next() {
    service_.next();
}

void MprisPlayerAdaptor::Previous() {
    service_.previous();
}

void MprisPlayerAdaptor::Pause() {
    service_.pause();
}

void MprisPlayerAdaptor::PlayPause() {
    service_.playPause();
}

void MprisPlayerAdaptor::Stop() {
    service_.stop();
}

void MprisPlayerAdaptor::Play() {
    service_.play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    service_.seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    // Unwraps the path to the same plain string form that mprisMetadata takes as its trackId.
    service_.setPosition(TrackId.path(), Position);
}

void MprisPlayerAdaptor::OpenUri(const QString&, const QDBusMessage& message) {
    // The URI is left unnamed because nothing reads it; the message goes along to identify the
    // call being refused.
    service_.refuse(message, QStringLiteral("Lorvane opens files from its own screens"));
}

}  // namespace lorvane
