// Play, pause and the position queries of MediaController.
#include <algorithm>
#include <cmath>

#include "engine/audio_render.h"
#include "engine/diagnostics.h"
#include "engine/format_context.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "engine/media_synchronizer.h"
#include "engine/subtitle_stream.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

void MediaController::play() {
    std::lock_guard guard(lock_);
    if (state_ != Paused || !synchronizer_) {
        return;
    }
    synchronizer_->reset(videoStream_ != nullptr, audioStream_ != nullptr);
    outputFailed_ = false;
    audioQueued_ = !audioStream_;
    videoQueued_ = !videoStream_;
    if (audioOutputOpened_) {
        try {
            audioRender_->start();
        } catch (const std::exception& error) {
            // Opened anew with the next block; a second failure then ends the source.
            writeDiagnostic(error.what());
            audioOutputOpened_ = false;
        }
    }
    state_ = Playing;
    loopArmed_ = true;
    // Reported before the workers start: a source at its end reports Finished from the reading
    // thread at once, and that must come after Playing.
    if (stateCallback_) {
        stateCallback_(Playing);
    }
    videoQueue_.reset();
    audioQueue_.reset();
    if (subtitleStream_) {
        subtitleStream_->resetQueue();
    }
    // A picture or a block of sound a pause caught between the hand-over's sides is taken first.
    videoHandOver_.resume();
    audioHandOver_.resume();
    audioPrerender_.start();
    videoPrerender_.start();
    subtitleDecoder_.start();
    videoScheduler_.start();
    packetizer_.start();
    positionCounter_ = 0;
    setPositionWatcherStopping(false);
    positionWatcher_.start();
}

void MediaController::pause() {
    std::lock_guard guard(lock_);
    stopPlayback();
}

// The caller holds the controller lock, or the controller is being destroyed.
void MediaController::stopPlayback() {
    // Claiming the state first settles a race with the end of the source: whichever of the two
    // moves the state away from Playing is the one that reports.
    State expected = Playing;
    if (!state_.compare_exchange_strong(expected, Paused)) {
        return;
    }
    setPositionWatcherStopping(true);
    positionWatcher_.stop();
    stopping_ = true;
    wakeWorkers();
    // Stopped, not only joined: a worker between two reads that wait on nothing (a reader
    // skipping damaged data) ends at its next turn.
    packetizer_.stop();
    audioPrerender_.stop();
    videoPrerender_.stop();
    subtitleDecoder_.stop();
    videoScheduler_.stop();
    stopping_ = false;
    joinAudioStartThread();
    if (audioRender_) {
        audioRender_->stop();
    }
    if (stateCallback_) {
        stateCallback_(Paused);
    }
}

// Wakes every worker that waits on a queue, the synchronizer or a hand-over, so that each ends
// its loop. Joins nobody: it also runs on a worker's own thread.
void MediaController::wakeWorkers() {
    videoQueue_.abort();
    audioQueue_.abort();
    if (subtitleStream_) {
        subtitleStream_->abortQueue();
    }
    synchronizer_->release();
    videoHandOver_.stop();
    audioHandOver_.stop();
}

int64_t MediaController::unlockedPositionNanoseconds() const {
    if (state_ == Finished) {
        return 0;
    }
    if (videoStream_) {
        return videoStream_->position();
    }
    return audioStream_ ? audioStream_->position() : 0;
}

// From the container's first time, where a recording's clock starts (a TS at 1.4 s shows 0).
double MediaController::unlockedPosition() const {
    const int64_t position = unlockedPositionNanoseconds();
    const int64_t fromStart =
        state_ == Finished ? 0 : std::max<int64_t>(position - containerStart(), 0);
    return static_cast<double>(fromStart) /
           static_cast<double>(containerDuration(formatContext_->context()->duration));
}

int64_t MediaController::positionNanoseconds() {
    std::lock_guard guard(lock_);
    return unlockedPositionNanoseconds();
}

double MediaController::position() {
    std::lock_guard guard(lock_);
    return unlockedPosition();
}

}  // namespace lorvane
