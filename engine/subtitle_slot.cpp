#include "engine/subtitle_slot.h"

namespace lorvane {

void SubtitleSlot::post(int64_t start, int64_t duration) {
    std::unique_lock guard(lock_);
    if (aborted_) {
        return;
    }
    start_ = start;
    end_ = start + duration;
    signal_.wait(guard, [&] { return start_ == 0 || aborted_; });
}

bool SubtitleSlot::take(int64_t now, int64_t& hideTime) {
    std::lock_guard guard(lock_);
    if (start_ == 0 || start_ > now) {
        return false;
    }
    start_ = 0;
    signal_.notify_one();
    if (now > end_) {
        return false;
    }
    hideTime = end_;
    return true;
}

void SubtitleSlot::reset() {
    std::lock_guard guard(lock_);
    start_ = 0;
    end_ = 0;
    aborted_ = false;
}

void SubtitleSlot::abort() {
    std::lock_guard guard(lock_);
    aborted_ = true;
    signal_.notify_one();
}

}  // namespace lorvane
