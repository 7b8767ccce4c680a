#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lorvane {

// A one-entry mailbox for the next subtitle and its display interval (ns).
class SubtitleSlot {
  public:
    // Offers an entry and waits until it is taken, expires or the slot is aborted. A start of 0
    // counts as empty and returns at once.
    void post(int64_t start, int64_t duration);
    // Takes the entry when its start has come; true, with `hideTime` set to its end, when `now`
    // still lies inside its interval.
    bool take(int64_t now, int64_t& hideTime);
    void reset();
    void abort();

  private:
    // All guarded by lock_.
    int64_t start_ = 0;
    int64_t end_ = 0;
    std::mutex lock_;
    std::condition_variable signal_;
    bool aborted_ = false;
};

}  // namespace lorvane
