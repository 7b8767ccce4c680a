/*
 * Plays a file through an inner player that is picked at run time and forwards calls to it.
 * Opening runs the choice in the background, then start() makes the player on the main thread and
 * opens the file in it. The system player reports to a watcher, which passes its events on or,
 * while nothing has been shown yet, swaps in the engine; the engine reports to the outer delegate
 * directly. The members carry no lock, so everything but the choice has to stay on the main
 * thread.
 */
#include "backends/chosen_media_player.h"

#include <iostream>

#include "platform/dispatch.h"

namespace lorvane {

// The constructor is private, so std::make_shared cannot be used. The object must live in a
// shared_ptr, because weak_from_this() guards the work handed to other threads.
std::shared_ptr<ChosenMediaPlayer> ChosenMediaPlayer::create(Choice choose, Maker make) {
    return std::shared_ptr<ChosenMediaPlayer>(
        new ChosenMediaPlayer(std::move(choose), std::move(make)));
}

ChosenMediaPlayer::ChosenMediaPlayer(Choice choose, Maker make)
    : choose_(std::move(choose)), make_(std::move(make)) {}

void ChosenMediaPlayer::setDelegate(MediaPlayerDelegate* delegate) {
    delegate_ = delegate;
    // While the system player is watched, its delegate stays the watcher, which reads delegate_ at
    // each event and so picks up the new one by itself.
    if (chosen_ && !watching_) {
        chosen_->setDelegate(delegate);
    }
}

void ChosenMediaPlayer::Watch::mediaPlayerFileLoaded() {
    if (owner_.delegate_) {
        owner_.delegate_->mediaPlayerFileLoaded();
    }
}

void ChosenMediaPlayer::Watch::mediaPlayerLoadingFailed() {
    // Having loaded is not enough: a failure after the load but before any position inside the
    // file still moves to the engine.
    if (!played) {
        owner_.fallBackToTheEngine();
    } else if (owner_.delegate_) {
        owner_.delegate_->mediaPlayerLoadingFailed();
    }
}

void ChosenMediaPlayer::Watch::mediaPlayerStateChanged(int state) {
    // An end before anything was shown (an index whose samples are missing) is a failure too.
    if (state == 2 && !played) {
        owner_.fallBackToTheEngine();
        // The end state is swallowed here, or the delegate would take the file as finished while
        // the engine is starting it.
        return;
    }
    if (owner_.delegate_) {
        owner_.delegate_->mediaPlayerStateChanged(state);
    }
}

void ChosenMediaPlayer::Watch::mediaPlayerSetPositionFeedback(double position) {
    if (owner_.delegate_) {
        owner_.delegate_->mediaPlayerSetPositionFeedback(position);
    }
}

void ChosenMediaPlayer::Watch::mediaPlayerPositionChanged(double position, bool animated) {
    // The end's own position report (the whole duration) shows nothing played.
    played = played || (position > 0 && position < 1);
    if (owner_.delegate_) {
        owner_.delegate_->mediaPlayerPositionChanged(position, animated);
    }
}

// Runs inside the failed player's callback: it goes once that has returned.
void ChosenMediaPlayer::fallBackToTheEngine() {
    std::cerr << "P17ChosenMediaPlayer: the system player failed; playing on the engine"
              << std::endl;
    watching_ = false;
    // Moved rather than reset: destroying the player here would pull it away beneath its own
    // running callback.
    retired_ = std::move(chosen_);
    // Whatever the failed player still reports while its callback unwinds must not reach the
    // watcher, which would fall back a second time.
    retired_->setDelegate(nullptr);
    runOnMain([self = weak_from_this()] {
        if (const auto player = self.lock()) {
            player->retired_.reset();
        }
    });
    start({false, "the system player failed to play it"}, file_);
}

void ChosenMediaPlayer::openMediaFile(const std::shared_ptr<MediaFile>& file) {
    // The task holds its own copy of the choice and only a weak reference, so it can finish after
    // this object is gone without touching it.
    runInBackground([self = weak_from_this(), choose = choose_, file] {
        const BackendChoice choice = choose();
        runOnMain([self, choice, file] {
            if (const auto player = self.lock()) {
                player->start(choice, file);
            }
        });
    });
}

// Runs for the first choice and again for a fallback. The delegate and the stored settings go in
// before the open, so events raised by the open find their receiver.
void ChosenMediaPlayer::start(const BackendChoice& choice, const std::shared_ptr<MediaFile>& file) {
    reason_ = choice.reason;
    file_ = file;
    const bool system = choice.system;
    try {
        chosen_ = make_(system);
        watching_ = system;
        chosen_->setDelegate(system ? &watch_ : delegate_);
        if (parameters_) {
            chosen_->setParameters(*parameters_);
        }
        if (screenSize_) {
            chosen_->updateScreenSize(screenSize_->first, screenSize_->second);
        }
        chosen_->openMediaFile(file);
    } catch (const std::exception& error) {
        std::cerr << "P17ChosenMediaPlayer: " << error.what() << std::endl;
        chosen_.reset();
        // Making the player and opening the file both end up here when they throw. The retry
        // passes false, so it can happen only once; a throwing engine is reported as a failed
        // load.
        if (system) {
            start({false, "the system player could not start"}, file);
        } else if (delegate_) {
            delegate_->mediaPlayerLoadingFailed();
        }
    }
}

std::vector<PlaybackDetail> ChosenMediaPlayer::playbackDetails() {
    std::vector<PlaybackDetail> details =
        chosen_ ? chosen_->playbackDetails() : std::vector<PlaybackDetail>{};
    if (!reason_.empty()) {
        // The reason goes second, after the inner player's first row, or alone when there are no
        // rows: A, B becomes A, reason, B.
        details.insert(details.begin() + (details.empty() ? 0 : 1), {"Chosen because", reason_});
    }
    return details;
}

// Without an inner player the request is dropped, not kept for later; the same holds for pausing,
// seeking and choosing tracks below.
void ChosenMediaPlayer::play() {
    if (chosen_) {
        chosen_->play();
    }
}

void ChosenMediaPlayer::pause() {
    if (chosen_) {
        chosen_->pause();
    }
}

void ChosenMediaPlayer::pauseWithoutStateChangeEvent() {
    if (chosen_) {
        chosen_->pauseWithoutStateChangeEvent();
    }
}

void ChosenMediaPlayer::setPosition(double position) {
    if (chosen_) {
        chosen_->setPosition(position);
    }
}

void ChosenMediaPlayer::setCurrentAudioTrack(unsigned index) {
    if (chosen_) {
        chosen_->setCurrentAudioTrack(index);
    }
}

void ChosenMediaPlayer::setCurrentSubtitleStream(int index) {
    if (chosen_) {
        chosen_->setCurrentSubtitleStream(index);
    }
}

std::vector<std::string> ChosenMediaPlayer::subtitleStreams() {
    return chosen_ ? chosen_->subtitleStreams() : std::vector<std::string>{};
}

std::vector<StreamDescription> ChosenMediaPlayer::audioTrackDescriptions() {
    return chosen_ ? chosen_->audioTrackDescriptions() : std::vector<StreamDescription>{};
}

std::vector<StreamDescription> ChosenMediaPlayer::subtitleStreamDescriptions() {
    return chosen_ ? chosen_->subtitleStreamDescriptions() : std::vector<StreamDescription>{};
}

std::vector<CueTrack> ChosenMediaPlayer::cueSheet() {
    return chosen_ ? chosen_->cueSheet() : std::vector<CueTrack>{};
}

std::vector<Chapter> ChosenMediaPlayer::chapters() {
    return chosen_ ? chosen_->chapters() : std::vector<Chapter>{};
}

void ChosenMediaPlayer::setParameters(const PlaybackParameters& parameters) {
    if (chosen_) {
        chosen_->setParameters(parameters);
    } else {
        parameters_ = parameters;
    }
}

std::optional<Image> ChosenMediaPlayer::coverImage() {
    return chosen_ ? chosen_->coverImage() : std::nullopt;
}

std::optional<std::string> ChosenMediaPlayer::lyrics() {
    return chosen_ ? chosen_->lyrics() : std::nullopt;
}

std::optional<std::string> ChosenMediaPlayer::title() {
    return chosen_ ? chosen_->title() : std::nullopt;
}

std::optional<std::string> ChosenMediaPlayer::album() {
    return chosen_ ? chosen_->album() : std::nullopt;
}

std::optional<std::string> ChosenMediaPlayer::artist() {
    return chosen_ ? chosen_->artist() : std::nullopt;
}

void ChosenMediaPlayer::updateScreenSize(int width, int height) {
    // Stored even when a player exists, so that an engine made by a later fallback starts with the
    // current size.
    screenSize_ = {width, height};
    if (chosen_) {
        chosen_->updateScreenSize(width, height);
    }
}

}  // namespace lorvane
