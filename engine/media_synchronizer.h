#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "engine/subtitle_slot.h"

namespace lorvane {

// The shared clock of one controller and the three presentation actions it was given at load.
// Times are ns on the stream's time line unless named otherwise; `now` is steady-clock ns. At a
// speed other than 1 the two differ: the output plays `rate` stream ns in one ns of its own, and
// only the clock converts between them.
//
// Its lock is a leaf: no other lock is taken while it is held, and it is never held while a
// presentation action runs. Every read and write of the clock's state goes through a verb here,
// so the rules below hold without the callers' help.
class MediaSynchronizer {
  public:
    using Action = std::function<void()>;
    using ShowAction = std::function<void(const std::string& text)>;
    static constexpr int64_t kMaximum = std::numeric_limits<int64_t>::max();

    // What the output's callback may do with its next request.
    struct AudioTurn {
        bool first = false;  // no block handed out since play
        // How far the newest staged block is ahead of the picture shown last, in output ns; 0
        // when either side has ended.
        int64_t lead = 0;
    };

    MediaSynchronizer(Action presentVideo, ShowAction showSubtitle, Action hideSubtitle)
        : presentVideo_(std::move(presentVideo)),
          showSubtitle_(std::move(showSubtitle)),
          hideSubtitle_(std::move(hideSubtitle)) {}

    // Before play: clocks at 0 for the streams that exist (maximum for the others), no picture
    // shown yet, an empty subtitle slot, and the start-up flags set only for the missing streams.
    // A subtitle on screen stays, to be hidden at its own end: a pause must not leave it up for
    // good.
    void reset(bool hasVideo, bool hasAudio);
    // The audio stream has ended and its last block is with the output: from now on the pictures
    // follow the steady clock, as without audio, instead of waiting for audio that never comes.
    void endAudio();
    // The pictures have ended (or none ever decoded): the sound no longer waits for a first
    // picture nor for pictures to catch up.
    void endVideo();
    // The subtitle on screen was hidden (a seek, another track): nothing is left to hide.
    void forgetSubtitle();
    // Releases everything that waits on the clock, so that a pause can join the workers.
    void release();
    // The sound comes `delay` ns after the pictures (before them when negative): a picture is
    // shown with the sound that far before its own time.
    void setAudioDelay(int64_t delay);
    // The subtitles come `delay` ns after their own times.
    void setSubtitleDelay(int64_t delay);

    // The sound's side.
    // A block starting at `position` waits in the hand-over; the device plays it `latency` (output
    // ns) after it takes it, at `rate` stream ns in each of its own ns (the playing speed).
    void stageAudio(int64_t position, int64_t latency, double rate = 1.0);
    // Asked by the output's callback: nothing while the sound still waits for a first picture
    // (unless `pictureStarved`, when none can come before the sound moves on). Wakes a scheduler
    // that waits for the sound.
    std::optional<AudioTurn> audioTurn(bool pictureStarved);
    // The lead of the staged block over the picture shown (output ns), once a first picture is
    // shown.
    int64_t firstBlockLead();
    // The output took silence that stands for the stretch up to the staged block.
    void handOutSilence();
    // The output took the staged block, `duration` output ns of it; `first` marks the first
    // since play and lets the pictures start.
    void handOutAudio(int64_t duration, bool first);
    // The sound being heard while the output holds `held` output ns: nothing before the output
    // took its first block after play.
    std::optional<int64_t> heardAudio(int64_t held);

    // The pictures' side.
    // The picture at `picture` is due: waits until its moment, by the sound while there is sound,
    // by the pictures' own pace otherwise. False when a pause or stop released the clock first.
    bool waitForPictureMoment(int64_t picture, int64_t held, int64_t now);
    // The picture at `picture` is about to be shown: true when the sound is behind it (the caller
    // then lets the video queue overflow) until waitForSound returns.
    bool markPictureShown(int64_t picture);
    // Waits until the sound is at most 100 ms behind `picture`, or the clock is released.
    void waitForSound(int64_t picture);
    // Whether the decoded picture at `picture` is late while the output holds `held` output ns:
    // the newest staged sound is more than `lead` output ns ahead of the picture shown last (the
    // sound is about to wait for the pictures) and the sound heard has passed this picture, by
    // less than `longest` (further behind is a source that holds its pictures back, not a slow
    // decoder). Never without sound.
    bool pictureIsLate(int64_t picture, int64_t held, int64_t lead, int64_t longest);
    // Shows the picture, then hides the subtitle whose end has passed and shows the one due.
    void presentPicture(int64_t picture);
    // The scheduler waits for the sound: the reader must not block on video packets.
    bool picturesWaitForSound();

    // The subtitle decoder's side: a message for the scheduler; false once aborted.
    bool postSubtitle(int64_t start, int64_t duration, const std::string& text);
    // No more subtitles are taken (no pictures, or they have ended).
    void abortSubtitles();

  private:
    bool soundIsBehindLocked(int64_t picture) const;
    int64_t leadLocked() const;
    int64_t heardLocked(int64_t held) const;
    // The audio clock as the pictures meet it: with the audio delay; the maximum stays.
    int64_t soundForPicturesLocked() const;
    int64_t toOutput(int64_t stream) const;
    int64_t toStream(int64_t output) const;

    std::mutex lock_;
    double rate_ = 1.0;
    int64_t audioDelay_ = 0;
    int64_t subtitleDelay_ = 0;
    int64_t videoClock_ = kMaximum;  // timestamp of the picture shown last
    int64_t lastPresentation_ = 0;   // when the last picture was due; 0 before the first
    int64_t audioClock_ = kMaximum;  // timestamp of the newest audio block; maximum once ended
    // The end of the last block (sound or inserted silence) the output took, on the stream's
    // time line, and whether it took one since play: with what the output still holds, this
    // gives the sound being heard.
    int64_t handedOutEnd_ = 0;
    bool handedOut_ = false;
    // Timestamp of the block waiting in the audio hand-over. (The stream's own position may
    // already have moved on to the next block.)
    int64_t stagedAudio_ = 0;
    SubtitleSlot subtitleSlot_;     // has its own lock
    int64_t subtitleHideTime_ = 0;  // end of the subtitle on screen; 0 when none is
    bool audioReady_ = false;
    bool videoReady_ = false;
    bool videoWaiting_ = false;  // the scheduler waits for the audio clock
    // Set by release: a scheduler that reaches its wait only after a pause released the clock
    // must not start waiting for audio that will never come.
    bool released_ = false;
    std::condition_variable signal_;
    // Wakes the scheduler's wait for a picture's moment when a pause or stop releases the clock;
    // kept apart from `signal_`, whose single wake-ups are meant for the sound's side.
    std::condition_variable releaseSignal_;

    const Action presentVideo_;
    const ShowAction showSubtitle_;
    const Action hideSubtitle_;
};

}  // namespace lorvane
