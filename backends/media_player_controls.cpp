// The engine bridge's playback controls beyond play and seek: picture steps, the loop's return
// and the loudness correction.
#include "backends/media_player.h"

#include "engine/audio_render.h"
#include "engine/media_controller.h"
#include "platform/dispatch.h"

namespace lorvane {

void MediaPlayer::applyReplayGain(const PlaybackParameters& parameters) {
    using Mode = PlaybackParameters::ReplayGain;
    // Stays at 1, the neutral gain, when the correction is off, so switching it off also undoes a
    // factor set earlier.
    float factor = 1.0f;
    if (parameters.replayGain != Mode::Off) {
        // The tags are read under the lock, which ends with this block, so setGain below runs
        // without it.
        std::lock_guard guard(controllerLock_);
        factor = replayGainFactor(replayGainTags_, parameters.replayGain == Mode::Album,
                                  parameters.replayGainPreamp);
    }
    if (audioRender_) {
        audioRender_->setGain(factor);
    }
}

void MediaPlayer::loopBack() {
    if (!parameters_.loopStart || !parameters_.loopEnd) {
        return;
    }
    // The start is copied now; a loop changed before the task runs does not move this jump.
    enqueue([this, start = *parameters_.loopStart](MediaController& controller) {
        // A player paused or finished by now is left alone; play() below would start it again.
        if (controller.state() != MediaController::Playing) {
            return;
        }
        // Set before the pause, so that the pause and play of the jump fall within the locked
        // stretch.
        flags_->stateChangeEventLocked = true;
        controller.pause();
        controller.seekExactly(start);
        controller.play();
        // Cleared on the main thread, behind the state reports queued there.
        runOnMain([flags = flags_] { flags->stateChangeEventLocked = false; });
    });
}

// The result says only whether the file is video. The step itself is queued, and its success shows
// later as a position feedback.
bool MediaPlayer::stepFrame(int direction) {
    enqueue(
        [this, direction](MediaController& controller) {
            if (controller.stepFrame(direction)) {
                const double reached = safeFraction(controller.position());
                notify([reached](MediaPlayerDelegate& delegate) {
                    delegate.mediaPlayerSetPositionFeedback(reached);
                });
            }
        },
        "seek");
    return mediaType_ == MediaTypeVideo;
}

}  // namespace lorvane
