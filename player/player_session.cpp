#include "player/player_session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QCoreApplication>
#include <QObject>

#include "library/database.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/preference_keys.h"
#include "player/display_title.h"
#include "player/preview_capture.h"

#include <sys/stat.h>

namespace lorvane {

PlayerSession::PlayerSession(std::shared_ptr<PlayList> playlist, BackendFactory backends,
                             std::shared_ptr<Database> database, PlayerSessionListener* listener)
    : playlist_(std::move(playlist)),
      backends_(std::move(backends)),
      database_(std::move(database)),
      self_(std::make_shared<PlayerSession*>(this)) {
    if (listener) {
        listeners_.push_back(listener);
    }
}

PlayerSession::~PlayerSession() {
    releaseMediaPlayer();
    *self_ = nullptr;
    captures_->closing = true;
}

namespace {

// A local path that exists and is not a regular file (a device, a socket). A named pipe plays:
// the engine opens it without waiting for a writer.
bool isSpecialFile(const std::string& filename) {
    if (filename.find("://") != std::string::npos) {
        return false;
    }
    struct stat status {};
    return ::stat(filename.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode) && !S_ISFIFO(status.st_mode);
}

std::vector<float> storedEqualizerGains() {
    return Defaults::floatList(kEqualizerGainsPreference).value_or(std::vector<float>(10, 0.0f));
}

// Songs are evened out by their track's gain unless the preference or the command says otherwise;
// films keep the loudness they were mixed at.
PlaybackParameters::ReplayGain replayGainFor(const MediaFile& file,
                                             const std::optional<std::string>& given) {
    using Mode = PlaybackParameters::ReplayGain;
    if (file.mediaType == MediaTypeVideo) {
        return Mode::Off;
    }
    const std::string mode = given.value_or(Defaults::text(kReplayGainPreference, "track"));
    return mode == "off" ? Mode::Off : mode == "album" ? Mode::Album : Mode::Track;
}

}  // namespace

std::string PlayerSession::loadFailureText(const std::string& filename) {
    return QCoreApplication::translate("Lorvane", "Unable to load media file \"%1\"")
        .arg(fileDisplayName(filename))
        .toStdString();
}

void PlayerSession::start() {
    startPlaying_ = true;
    loadMediaFile();
}

void PlayerSession::releaseMediaPlayer() {
    if (mediaPlayer_) {
        mediaPlayer_->setDelegate(nullptr);
        mediaPlayer_.reset();
    }
}

void PlayerSession::loadMediaFile() {
    if (loadingInProgress_) {
        return;
    }
    const auto file = currentItem();
    if (!file) {
        return;
    }
    loadingInProgress_ = true;
    mediaFileLoaded_ = false;
    state_ = -1;
    cueAlbum_.reset();
    cueTrack_ = -1;
    cueJumpTarget_.reset();
    releaseMediaPlayer();
    // A device or a socket may never answer an open, and an open that waits cannot be
    // interrupted: such a file is refused before any back end waits on it.
    if (isSpecialFile(file->filename)) {
        mediaPlayerLoadingFailed();
        return;
    }
    mediaPlayer_ = backends_(*file);
    mediaPlayer_->setDelegate(this);
    parameters_.equalizerGains = equalizerOverride_.value_or(storedEqualizerGains());
    parameters_.audioDelay = audioDelayOverride_.value_or(file->audioDelay);
    parameters_.subtitleDelay = subtitleDelayOverride_.value_or(file->subtitleDelay);
    parameters_.replayGain = replayGainFor(*file, replayGainOverride_);
    parameters_.replayGainPreamp =
        std::strtod(Defaults::text(kReplayGainPreampPreference, "0").c_str(), nullptr);
    parameters_.loopStart.reset();
    parameters_.loopEnd.reset();
    if (loopOverride_) {
        parameters_.loopStart = loopOverride_->first;
        parameters_.loopEnd = loopOverride_->second;
    }
    applyParameters();
    tell([&](PlayerSessionListener& listener) { listener.loadingStarted(*file); });
    try {
        mediaPlayer_->openMediaFile(file);
    } catch (const std::exception&) {
        mediaPlayerLoadingFailed();
    }
}

void PlayerSession::mediaPlayerFileLoaded() {
    if (viewDismissed_) {
        return;
    }
    const auto file = currentItem();
    mediaFileLoaded_ = true;
    double start = file->position;
    if (file->mediaType != MediaTypeVideo &&
        !Defaults::boolean(kRememberPositionPreference, false)) {
        start = 0;
    }
    if (startPosition_) {
        start = *startPosition_;
        startPosition_.reset();
    }
    if (file->mediaType == MediaTypeVideo) {
        if (!file->tracksChosen) {
            chooseTracksByLanguage(*file);
        }
        mediaPlayer_->setCurrentAudioTrack(static_cast<unsigned>(file->audioTrack));
        mediaPlayer_->setCurrentSubtitleStream(subtitleStreamFor(*file));
        if (secondarySubtitleOverride_) {
            mediaPlayer_->setSecondarySubtitleStream(*secondarySubtitleOverride_);
        }
        parameters_.fill = file->fill;
        applyParameters();
    }
    mediaPlayer_->setPosition(safeFraction(start));
    if (startPlaying_) {
        play();
    }
    loadingInProgress_ = false;
    const int index = currentIndex();
    const double duration = mediaPlayer_->duration();
    tell([&](PlayerSessionListener& listener) { listener.fileLoaded(*file, index, duration); });
    if (file->mediaType != MediaTypeVideo) {
        cueAlbum_ = CueAlbum::of(*mediaPlayer_);
        followCueTrack(safeFraction(start), true);
    }
}

// Also a failure during playback (a network source that dropped): the place reached is kept as
// the resume point, and the list waits for the user instead of stepping on.
void PlayerSession::mediaPlayerLoadingFailed() {
    loadingInProgress_ = false;
    if (const auto file = currentItem(); file && mediaPlayer_ && mediaFileLoaded_) {
        if (const double reached = safeFraction(mediaPlayer_->position()); reached > 0) {
            file->position = reached;
            store(file);
        }
    }
    mediaFileLoaded_ = false;
    state_ = -1;
    releaseMediaPlayer();
    if (const auto file = currentItem()) {
        const std::string text = loadFailureText(file->filename);
        tell([&](PlayerSessionListener& listener) { listener.loadFailed(*file, text); });
    }
}

void PlayerSession::mediaPlayerStateChanged(int state) {
    state_ = state;
    tell([&](PlayerSessionListener& listener) { listener.stateChanged(state); });
    if (state != 2) {
        return;
    }
    startPlaying_ = true;
    if (const auto file = currentItem()) {
        // Played to the end: next time it starts from the beginning, with its own picture.
        if (file->mediaType == MediaTypeVideo) {
            file->previewImage = file->defaultPreviewImage;
            ++captures_->generation[file.get()];
        }
        file->position = 0;
        store(file);
    }
    moveTo(playlist_->nextItem());
}

void PlayerSession::mediaPlayerSetPositionFeedback(double position) {
    tell([&](PlayerSessionListener& listener) { listener.positionChanged(position); });
    followCueTrack(position);
}

void PlayerSession::mediaPlayerPositionChanged(double position, bool) {
    tell([&](PlayerSessionListener& listener) { listener.positionChanged(position); });
    followCueTrack(position);
}

void PlayerSession::play() {
    if (mediaPlayer_) {
        mediaPlayer_->play();
    }
}

void PlayerSession::pause() {
    if (mediaPlayer_) {
        mediaPlayer_->pause();
    }
    saveMediaFilePosition();
}

void PlayerSession::togglePlayPause() {
    if (mediaPlayer_ && mediaPlayer_->isPlaying()) {
        pause();
    } else {
        play();
    }
}

void PlayerSession::moveTo(const std::shared_ptr<MediaFile>& file) {
    if (!file) {
        tell([&](PlayerSessionListener& listener) { listener.playlistFinished(); });
        dismiss(false);
        return;
    }
    loadMediaFile();
}

void PlayerSession::nextTrack() {
    stepTrack(true);
}

void PlayerSession::prevTrack() {
    stepTrack(false);
}

void PlayerSession::stepTrack(bool forward) {
    if (loadingInProgress_ || (mediaFileLoaded_ && stepCueTrack(forward))) {
        return;
    }
    // After a failed load there is no back end: keep the intent to play.
    if (mediaPlayer_) {
        startPlaying_ = mediaPlayer_->isPlaying();
    }
    pause();
    savePreviewImage();
    moveTo(forward ? playlist_->nextItem() : playlist_->prevItem());
}

void PlayerSession::selectTrack(const std::shared_ptr<MediaFile>& file) {
    if (loadingInProgress_) {
        return;
    }
    startPlaying_ = true;
    if (mediaPlayer_ && mediaPlayer_->isPlaying()) {
        pause();
    }
    playlist_->setCurrentItem(file);
    loadMediaFile();
}

// Ten seconds back or forth as a fraction of the duration; without a duration the step goes
// all the way.
void PlayerSession::step(int seconds) {
    if (!mediaPlayer_ || !mediaFileLoaded_) {
        return;
    }
    const double duration = mediaPlayer_->duration();
    jumpTo(mediaPlayer_->position() +
           (duration > 0 ? seconds / duration : (seconds < 0 ? -1.0 : 1.0)));
}

// The engine moves only while paused: pause without telling anyone, move, and play on.
void PlayerSession::jumpTo(double position) {
    if (!mediaPlayer_ || !mediaFileLoaded_) {
        return;
    }
    cueJumpTarget_.reset();
    const bool playing = mediaPlayer_->isPlaying();
    if (playing) {
        mediaPlayer_->pauseWithoutStateChangeEvent();
    }
    mediaPlayer_->setPosition(safeFraction(position));
    if (playing) {
        mediaPlayer_->play();
    }
}

void PlayerSession::setPosition(double position) {
    cueJumpTarget_.reset();
    if (mediaPlayer_) {
        mediaPlayer_->setPosition(safeFraction(position));
    }
}

void PlayerSession::dismiss(bool store) {
    if (viewDismissed_) {
        return;
    }
    viewDismissed_ = true;
    if (mediaPlayer_) {
        mediaPlayer_->pause();
    }
    if (store) {
        saveMediaFilePosition();
        savePreviewImage();
    }
    releaseMediaPlayer();
    tell([&](PlayerSessionListener& listener) { listener.dismiss(); });
}

void PlayerSession::finishPendingWork() {
    {
        std::unique_lock guard(captures_->lock);
        captures_->done.wait(guard, [&] { return captures_->running == 0; });
    }
    // The captures hand their results to the main thread: take them now.
    QCoreApplication::sendPostedEvents();
}

void PlayerSession::setRepeatMode(int repeatMode) {
    playlist_->setRepeatMode(repeatMode);
    tellPlayMode();
}

void PlayerSession::setRandomShuffle(bool randomShuffle) {
    playlist_->setRandomShuffle(randomShuffle);
    tellPlayMode();
}

void PlayerSession::tellPlayMode() {
    const int repeatMode = playlist_->repeatMode();
    const bool shuffle = playlist_->randomShuffle();
    tell([&](PlayerSessionListener& each) { each.playModeChanged(repeatMode, shuffle); });
}

void PlayerSession::updateEqualizerGains() {
    equalizerOverride_.reset();
    parameters_.equalizerGains = storedEqualizerGains();
    applyParameters();
}

void PlayerSession::store(const std::shared_ptr<MediaFile>& file) {
    if (database_) {
        database_->updateMediaFile(*file);
    }
    tell([&](PlayerSessionListener& listener) { listener.updateMediaFile(file); });
}

// Only while a file is loaded: a file that failed to load keeps its old resume point.
void PlayerSession::saveMediaFilePosition() {
    const auto file = currentItem();
    if (!file || !mediaPlayer_ || !mediaFileLoaded_) {
        return;
    }
    file->position = safeFraction(mediaPlayer_->position());
    store(file);
    tell([&](PlayerSessionListener& listener) { listener.positionSaved(*file); });
}

void PlayerSession::savePreviewImage() {
    const auto file = currentItem();
    if (!file || file->mediaType != MediaTypeVideo || !mediaFileLoaded_) {
        return;
    }
    const int generation = ++captures_->next;
    captures_->generation[file.get()] = generation;
    const std::string source = playableSource(file->filename);
    const double position = file->position;
    const double duration = file->duration;
    std::weak_ptr<PlayerSession*> session = self_;
    {
        std::lock_guard guard(captures_->lock);
        ++captures_->running;
    }
    runAtLowPriority([=, captures = captures_, database = database_] {
        // A local file is read to the end even after the session went; a network source that
        // stopped answering is let go with it.
        // (FFmpeg checks an interrupt on every read, local files too: they get none.)
        const bool network =
            source.find("://") != std::string::npos && source.rfind("file://", 0) != 0;
        auto image = capturePreview(
            source, position, duration,
            network ? std::function<bool()>([captures] { return captures->closing.load(); })
                    : std::function<bool()>());
        // The record is shared with the screens: change it on the main thread only. Stored even
        // when the session is gone: the screen that closed did not wait for it.
        runOnMain([=, image = std::move(image)] {
            // No picture (a source that went away meanwhile) leaves the stored preview as it was.
            if (image && captures->generation[file.get()] == generation) {
                file->previewImage = image;
                const auto owner = session.lock();
                if (PlayerSession* self = owner ? *owner : nullptr) {
                    self->store(file);
                    self->tell(
                        [&](PlayerSessionListener& listener) { listener.previewSaved(*file); });
                } else if (database) {
                    database->updateMediaFile(*file);
                }
            }
        });
        std::lock_guard guard(captures->lock);
        --captures->running;
        captures->done.notify_all();
    });
}

void PlayerSession::addListener(PlayerSessionListener* listener) {
    listeners_.push_back(listener);
}

void PlayerSession::removeListener(PlayerSessionListener* listener) {
    std::erase(listeners_, listener);
}

void PlayerSession::tell(const std::function<void(PlayerSessionListener&)>& call) {
    const auto listeners = listeners_;
    for (auto* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
            call(*listener);
        }
    }
}

int PlayerSession::currentIndex() const {
    const auto tracks = playlist_->trackList();
    const auto found = std::find(tracks.begin(), tracks.end(), currentItem());
    return found == tracks.end() ? -1 : static_cast<int>(found - tracks.begin());
}

}  // namespace lorvane
