#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>

#include "engine/subtitle_slot.h"

namespace lorvane {

// The shared clock of one controller and the three presentation actions it was given at load.
// Times are ns; the steady-clock moment is in steady-clock ns.
class MediaSynchronizer {
  public:
    using Action = std::function<void()>;
    using ShowAction = std::function<void(const std::string& text)>;
    static constexpr int64_t kMaximum = std::numeric_limits<int64_t>::max();

    MediaSynchronizer(Action presentVideo, ShowAction showSubtitle, Action hideSubtitle)
        : presentVideo(std::move(presentVideo)),
          showSubtitle(std::move(showSubtitle)),
          hideSubtitle(std::move(hideSubtitle)) {}

    // Before play: clocks at 0 for the streams that exist (maximum for the others), no picture
    // shown yet, an empty subtitle slot, and the start-up flags set only for the missing streams.
    // A subtitle on screen stays, to be hidden at its own end: a pause must not leave it up for
    // good.
    void reset(bool hasVideo, bool hasAudio) {
        {
            std::lock_guard guard(lock);
            videoClock = hasVideo ? 0 : kMaximum;
            lastPresentation = 0;
            audioClock = hasAudio ? 0 : kMaximum;
            audioReady = !hasAudio;
            videoReady = !hasVideo;
            videoWaiting = false;
            released = false;
            handedOut = false;
        }
        subtitleSlot.reset();
    }

    // The audio stream has ended and its last block is with the output: from now on the pictures
    // follow the steady clock, as without audio, instead of waiting for audio that never comes.
    void endAudio() {
        std::lock_guard guard(lock);
        audioClock = kMaximum;
        audioReady = true;
        signal.notify_all();
    }

    // The pictures have ended (or none ever decoded): the sound no longer waits for a first
    // picture nor for pictures to catch up.
    void endVideo() {
        std::lock_guard guard(lock);
        videoClock = kMaximum;
        videoReady = true;
        signal.notify_all();
    }

    // The subtitle on screen was hidden (a seek, another track): nothing is left to hide.
    void forgetSubtitle() {
        std::lock_guard guard(lock);
        subtitleHideTime = 0;
    }

    // Releases everything that waits on the clock, so that a pause can join the workers.
    void release() {
        subtitleSlot.abort();
        std::lock_guard guard(lock);
        audioReady = true;
        videoReady = true;
        audioClock = videoClock;
        released = true;
        signal.notify_all();
        releaseSignal.notify_all();
    }

    // Guarded by lock.
    int64_t videoClock = kMaximum;  // timestamp of the picture shown last
    int64_t lastPresentation = 0;   // when the last picture was due; 0 before the first
    int64_t audioClock = kMaximum;  // timestamp of the newest audio block; maximum once ended
    // The end of the last block (sound or inserted silence) the output took, on the stream's
    // time line, and whether it took one since play: with what the output still holds, this
    // gives the sound being heard.
    int64_t handedOutEnd = 0;
    bool handedOut = false;
    // Timestamp of the block waiting in the audio hand-over. (The stream's own position may
    // already have moved on to the next block.)
    int64_t stagedAudio = 0;
    SubtitleSlot subtitleSlot;     // has its own lock
    int64_t subtitleHideTime = 0;  // end of the subtitle on screen; 0 when none is
    bool audioReady = false;
    bool videoReady = false;
    bool videoWaiting = false;  // the scheduler waits for the audio clock
    // Set by release: a scheduler that reaches its wait only after a pause released the clock
    // must not start waiting for audio that will never come.
    bool released = false;
    std::condition_variable signal;
    // Wakes the scheduler's wait for a picture's moment when a pause or stop releases the clock;
    // kept apart from `signal`, whose single wake-ups are meant for the sound's side.
    std::condition_variable releaseSignal;
    std::mutex lock;

    const Action presentVideo;
    const ShowAction showSubtitle;
    const Action hideSubtitle;
};

}  // namespace lorvane
