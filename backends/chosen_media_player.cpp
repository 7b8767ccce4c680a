#include "backends/chosen_media_player.h"

#include <iostream>

#include "platform/dispatch.h"

namespace lorvane {

std::shared_ptr<ChosenMediaPlayer> ChosenMediaPlayer::create(Choice choose, Maker make) {
    return std::shared_ptr<ChosenMediaPlayer>(
        new ChosenMediaPlayer(std::move(choose), std::move(make)));
}

ChosenMediaPlayer::ChosenMediaPlayer(Choice choose, Maker make)
    : choose_(std::move(choose)), make_(std::move(make)) {}

void ChosenMediaPlayer::setDelegate(MediaPlayerDelegate* delegate) {
    delegate_ = delegate;
    if (chosen_) {
        chosen_->setDelegate(delegate);
    }
}

void ChosenMediaPlayer::openMediaFile(const std::shared_ptr<MediaFile>& file) {
    runInBackground([self = weak_from_this(), choose = choose_, file] {
        const BackendChoice choice = choose();
        runOnMain([self, choice, file] {
            if (const auto player = self.lock()) {
                player->start(choice, file);
            }
        });
    });
}

void ChosenMediaPlayer::start(const BackendChoice& choice, const std::shared_ptr<MediaFile>& file) {
    reason_ = choice.reason;
    try {
        chosen_ = make_(choice.system);
        chosen_->setDelegate(delegate_);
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
        if (delegate_) {
            delegate_->mediaPlayerLoadingFailed();
        }
    }
}

std::vector<PlaybackDetail> ChosenMediaPlayer::playbackDetails() {
    std::vector<PlaybackDetail> details =
        chosen_ ? chosen_->playbackDetails() : std::vector<PlaybackDetail>{};
    if (!reason_.empty()) {
        details.insert(details.begin() + (details.empty() ? 0 : 1), {"Chosen because", reason_});
    }
    return details;
}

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
    screenSize_ = {width, height};
    if (chosen_) {
        chosen_->updateScreenSize(width, height);
    }
}

}  // namespace lorvane
