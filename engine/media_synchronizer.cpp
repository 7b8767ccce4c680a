#include "engine/media_synchronizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace lorvane {
namespace {

// How much longer than its own pace a picture may wait for the sound.
constexpr int64_t kLongestHold = 100'000'000;
// How far a picture may run ahead of the sound before it waits for it.
constexpr int64_t kLongestLead = 100'000'000;

}  // namespace

void MediaSynchronizer::reset(bool hasVideo, bool hasAudio) {
    {
        std::lock_guard guard(lock_);
        videoClock_ = hasVideo ? 0 : kMaximum;
        lastPresentation_ = 0;
        audioClock_ = hasAudio ? 0 : kMaximum;
        audioReady_ = !hasAudio;
        videoReady_ = !hasVideo;
        videoWaiting_ = false;
        released_ = false;
        handedOut_ = false;
    }
    subtitleSlot_.reset();
}

void MediaSynchronizer::endAudio() {
    std::lock_guard guard(lock_);
    audioClock_ = kMaximum;
    audioReady_ = true;
    signal_.notify_all();
}

void MediaSynchronizer::endVideo() {
    std::lock_guard guard(lock_);
    videoClock_ = kMaximum;
    videoReady_ = true;
    signal_.notify_all();
}

void MediaSynchronizer::forgetSubtitle() {
    std::lock_guard guard(lock_);
    subtitleHideTime_ = 0;
}

void MediaSynchronizer::release() {
    subtitleSlot_.abort();
    std::lock_guard guard(lock_);
    audioReady_ = true;
    videoReady_ = true;
    audioClock_ = videoClock_;
    released_ = true;
    signal_.notify_all();
    releaseSignal_.notify_all();
}

int64_t MediaSynchronizer::toOutput(int64_t stream) const {
    return rate_ == 1.0 ? stream : static_cast<int64_t>(std::llround(stream / rate_));
}

int64_t MediaSynchronizer::toStream(int64_t output) const {
    return rate_ == 1.0 ? output : static_cast<int64_t>(std::llround(output * rate_));
}

void MediaSynchronizer::setAudioDelay(int64_t delay) {
    std::lock_guard guard(lock_);
    audioDelay_ = delay;
}

void MediaSynchronizer::setSubtitleDelay(int64_t delay) {
    std::lock_guard guard(lock_);
    subtitleDelay_ = delay;
}

int64_t MediaSynchronizer::soundForPicturesLocked() const {
    return audioClock_ == kMaximum ? kMaximum : audioClock_ + audioDelay_;
}

void MediaSynchronizer::stageAudio(int64_t position, int64_t latency, double rate) {
    std::lock_guard guard(lock_);
    rate_ = rate;
    stagedAudio_ = position;
    audioClock_ = position - toStream(latency);
}

// Once the audio has ended, or without pictures, there is nothing to hold back (and the
// difference to the maximum would overflow for an audio clock below zero).
int64_t MediaSynchronizer::leadLocked() const {
    if (audioClock_ == kMaximum || videoClock_ == kMaximum) {
        return 0;
    }
    return toOutput(soundForPicturesLocked() - videoClock_);
}

std::optional<MediaSynchronizer::AudioTurn> MediaSynchronizer::audioTurn(bool pictureStarved) {
    std::lock_guard guard(lock_);
    if (!videoReady_ && !pictureStarved) {
        return std::nullopt;
    }
    signal_.notify_one();
    return AudioTurn{!handedOut_, leadLocked()};
}

int64_t MediaSynchronizer::firstBlockLead() {
    std::lock_guard guard(lock_);
    return videoReady_ ? leadLocked() : 0;
}

void MediaSynchronizer::handOutSilence() {
    std::lock_guard guard(lock_);
    handedOutEnd_ = stagedAudio_;
}

void MediaSynchronizer::handOutAudio(int64_t duration, bool first) {
    std::lock_guard guard(lock_);
    handedOutEnd_ = stagedAudio_ + toStream(duration);
    if (first) {
        handedOut_ = true;
        audioReady_ = true;
        signal_.notify_all();
    }
}

std::optional<int64_t> MediaSynchronizer::heardAudio(int64_t held) {
    std::lock_guard guard(lock_);
    if (!handedOut_) {
        return std::nullopt;
    }
    return heardLocked(held);
}

int64_t MediaSynchronizer::heardLocked(int64_t held) const {
    return handedOutEnd_ - toStream(held);
}

bool MediaSynchronizer::pictureIsLate(int64_t picture, int64_t held, int64_t lead,
                                      int64_t longest) {
    std::lock_guard guard(lock_);
    if (!videoReady_ || !handedOut_ || audioClock_ == kMaximum || videoClock_ == kMaximum) {
        return false;
    }
    // Behind what is heard, too: a sound that starts late is ahead only on paper.
    const int64_t heard = heardLocked(held) + audioDelay_;
    return toOutput(audioClock_ - videoClock_) > lead && heard > picture &&
           audioClock_ - picture < longest;
}

bool MediaSynchronizer::waitForPictureMoment(int64_t picture, int64_t held, int64_t now) {
    std::unique_lock guard(lock_);
    int64_t delay = 0;
    if (lastPresentation_ == 0) {
        lastPresentation_ = now;
    } else {
        // The pictures' own pace since the last one.
        const int64_t base = toOutput(picture - videoClock_) - (now - lastPresentation_);
        delay = base;
        const bool sounding = audioClock_ != kMaximum;
        if (sounding && handedOut_) {
            // The sound is the master: show the picture when its moment is heard. A stalled
            // output holds a picture only so long past its own pace.
            const int64_t heard = heardLocked(held) + audioDelay_;
            delay = std::min(toOutput(picture - heard), base + kLongestHold);
        } else if (sounding && soundForPicturesLocked() >= picture) {
            // Audio that has passed this picture shortens the wait by its lead.
            delay = base - toOutput(soundForPicturesLocked() - picture);
        }
        delay = std::max<int64_t>(delay, 0);
        lastPresentation_ = now + delay;
    }
    // A pause or stop ends the wait at once, and the picture is not shown while paused.
    const std::chrono::steady_clock::time_point due{std::chrono::nanoseconds(now + delay)};
    return !releaseSignal_.wait_until(guard, due, [&] { return released_; });
}

bool MediaSynchronizer::soundIsBehindLocked(int64_t picture) const {
    return !released_ && !(audioReady_ && picture - soundForPicturesLocked() <= kLongestLead);
}

bool MediaSynchronizer::markPictureShown(int64_t picture) {
    std::lock_guard guard(lock_);
    videoClock_ = picture;
    videoReady_ = true;
    return soundIsBehindLocked(picture);
}

void MediaSynchronizer::waitForSound(int64_t picture) {
    {
        std::unique_lock guard(lock_);
        while (soundIsBehindLocked(picture)) {
            videoWaiting_ = true;
            signal_.wait(guard);
        }
        videoWaiting_ = false;
    }
    signal_.notify_one();
}

void MediaSynchronizer::presentPicture(int64_t picture) {
    presentVideo_();
    bool hide = false;
    int64_t hideTime = 0;
    int64_t subtitleTime = picture;
    {
        std::lock_guard guard(lock_);
        // Subtitles that come later are due when the pictures are that much further.
        subtitleTime = picture - subtitleDelay_;
        hideTime = subtitleHideTime_;
        if (hideTime != 0 && subtitleTime > hideTime) {
            hide = true;
            hideTime = subtitleHideTime_ = 0;
        }
    }
    if (hide) {
        hideSubtitle_();
    }
    if (std::string text; subtitleSlot_.take(subtitleTime, hideTime, text)) {
        {
            std::lock_guard guard(lock_);
            subtitleHideTime_ = hideTime;
        }
        showSubtitle_(text);
    }
}

bool MediaSynchronizer::picturesWaitForSound() {
    std::lock_guard guard(lock_);
    return videoWaiting_;
}

bool MediaSynchronizer::postSubtitle(int64_t start, int64_t duration, const std::string& text) {
    return subtitleSlot_.post(start, duration, text);
}

void MediaSynchronizer::abortSubtitles() {
    subtitleSlot_.abort();
}

}  // namespace lorvane
