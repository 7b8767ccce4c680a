// The playback parameters of PlayerSession: what the person at the player sets about how the
// current file plays, handed to the back end as a whole.
#include <algorithm>
#include <cmath>

#include "library/media_file.h"
#include "player/player_session.h"

namespace lorvane {

// A step while playing pauses first; the back end steps behind the pause.
bool PlayerSession::stepFrame(int direction) {
    if (!mediaPlayer_ || !mediaFileLoaded_) {
        return false;
    }
    if (state_ == 0) {
        pause();
    }
    return mediaPlayer_->stepFrame(direction);
}

void PlayerSession::toggleLoop() {
    if (!mediaPlayer_ || !mediaFileLoaded_) {
        return;
    }
    // The back end reports its position as a fraction of the file, while the loop bounds are
    // seconds: 0.25 of a 200 second file gives 50.
    const double here = safeFraction(mediaPlayer_->position()) * mediaPlayer_->duration();
    if (!parameters_.loopStart) {
        setLoop(here, std::nullopt);
    } else if (!parameters_.loopEnd) {
        // A start marked at 80 and a second press at 50 give a loop from 50 to 80.
        setLoop(std::min(here, *parameters_.loopStart), std::max(here, *parameters_.loopStart));
    } else {
        setLoop(std::nullopt, std::nullopt);
    }
}

void PlayerSession::setLoop(std::optional<double> start, std::optional<double> end) {
    // Two empty optionals compare equal, so clearing a loop that is not set tells no one.
    if (start == parameters_.loopStart && end == parameters_.loopEnd) {
        return;
    }
    parameters_.loopStart = start;
    parameters_.loopEnd = end;
    announceParameters();
}

void PlayerSession::setAudioDelay(double seconds) {
    setDelay(seconds, &PlaybackParameters::audioDelay, &MediaFile::audioDelay);
}

void PlayerSession::setSubtitleDelay(double seconds) {
    setDelay(seconds, &PlaybackParameters::subtitleDelay, &MediaFile::subtitleDelay);
}

// The two member pointers must name the same delay, one as it plays and one as the record keeps
// it; a mixed pair would store the value in the other delay's field.
void PlayerSession::setDelay(double seconds, double PlaybackParameters::*delay,
                             double MediaFile::*field) {
    // NaN is caught first because std::clamp would pass it through, and as it never equals itself
    // the check for an unchanged value below could not stop it. A delay of 75 becomes 60.
    seconds = std::isnan(seconds) ? 0.0 : std::clamp(seconds, -kLongestDelay, kLongestDelay);
    // Steps of 50 ms come back to 0 exactly.
    seconds = std::round(seconds * 1000) / 1000;
    if (seconds == parameters_.*delay) {
        return;
    }
    parameters_.*delay = seconds;
    announceParameters();
    // With no current item the delay still applies to the session, but there is no record to keep
    // it.
    if (const auto file = currentItem()) {
        (*file).*field = seconds;
        store(file);
    }
}

void PlayerSession::setSpeed(double speed) {
    // A speed of 0.1 becomes 0.25 and one of 9 becomes 4; NaN means normal speed.
    speed = std::isnan(speed) ? 1.0 : std::clamp(speed, kSlowest, kFastest);
    // Steps of ten percent come back to 1 exactly.
    if (std::abs(speed - 1.0) < 1e-3) {
        speed = 1.0;
    }
    if (speed == parameters_.speed) {
        return;
    }
    parameters_.speed = speed;
    announceParameters();
}

void PlayerSession::setFill(bool fill) {
    if (const auto file = currentItem(); file && mediaPlayer_) {
        parameters_.fill = fill;
        applyParameters();
        file->fill = fill;
        store(file);
    }
}

void PlayerSession::applyParameters() {
    if (mediaPlayer_) {
        mediaPlayer_->setParameters(parameters_);
    }
}

void PlayerSession::announceParameters() {
    // The back end has the new values before any listener hears of them, so a listener may act on
    // the player at once.
    applyParameters();
    tell([&](PlayerSessionListener& listener) { listener.parametersChanged(parameters_); });
}

void PlayerSession::setVolume(float volume) {
    // NaN turns to silence here, not to normal loudness.
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, kLoudest);
    if (volume == parameters_.volume) {
        return;
    }
    parameters_.volume = volume;
    announceParameters();
    tell([&](PlayerSessionListener& listener) { listener.volumeChanged(volume); });
}

void PlayerSession::setEqualizerGains(const std::vector<float>& gains) {
    equalizerOverride_ = gains;
    parameters_.equalizerGains = gains;
    applyParameters();
}

}  // namespace lorvane
