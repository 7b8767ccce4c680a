#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "backends/av_media_player.h"
#include "engine/media_controller.h"

namespace lorvane {

// The clocks the logs of `lorvane play` stamp their rows with: those of the engine playing now,
// or the system player's pictures while it plays. The engine is set on the main thread and read
// on that engine's own threads; the system player's clock is read on its streaming threads.
class PlayClocks {
  public:
    void setEngine(MediaController* engine) { engine_ = engine; }
    void setSystemClock(std::shared_ptr<const AVMediaPlayer::PictureClock> clock) {
        std::lock_guard guard(lock_);
        systemClock_ = std::move(clock);
    }

    int64_t pictureNanoseconds() {
        const auto* playing = engine_.load();
        return playing ? playing->presentedPictureNanoseconds() : systemNanoseconds();
    }
    // The system player tells no audio clock: its pictures stand in.
    int64_t audioNanoseconds() {
        auto* playing = engine_.load();
        return playing ? playing->audioPlayingNanoseconds() : systemNanoseconds();
    }

  private:
    int64_t systemNanoseconds() {
        std::lock_guard guard(lock_);
        return systemClock_ ? systemClock_->load() : 0;
    }

    std::atomic<MediaController*> engine_ = nullptr;
    std::mutex lock_;
    std::shared_ptr<const AVMediaPlayer::PictureClock> systemClock_;  // guarded by lock_
};

}  // namespace lorvane
