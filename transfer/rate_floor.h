#pragma once

#include <chrono>
#include <cstdint>

namespace lorvane {

// The slowest pace a transfer may keep: in each window of `window`, at least
// `bytesPerSecond` × window bytes must move, or the transfer is given up. A client that sends a
// body (or reads a download) a byte now and then would otherwise hold its place for as long as
// it likes, each single byte resetting every time-out.
class RateFloor {
  public:
    using Clock = std::chrono::steady_clock;

    RateFloor(uint64_t bytesPerSecond, std::chrono::milliseconds window, Clock::time_point now)
        : needed_(bytesPerSecond * static_cast<uint64_t>(window.count()) / 1000),
          window_(window),
          windowEnd_(now + window) {}

    void moved(uint64_t bytes) { moved_ += bytes; }
    // When the current window ends: a wait must look again then.
    Clock::time_point windowEnd() const { return windowEnd_; }
    // False once a window has ended below the floor; else starts the next window when one ended.
    bool holds(Clock::time_point now) {
        if (now < windowEnd_) {
            return true;
        }
        if (moved_ < needed_) {
            return false;
        }
        moved_ = 0;
        windowEnd_ = now + window_;
        return true;
    }

  private:
    uint64_t needed_;
    std::chrono::milliseconds window_;
    Clock::time_point windowEnd_;
    uint64_t moved_ = 0;
};

}  // namespace lorvane
