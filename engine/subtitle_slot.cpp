/*
 * One thread posts an entry and sleeps until another thread's take, which does not wait for an
 * entry, has emptied the slot.
 */
#include "engine/subtitle_slot.h"

#include <utility>

namespace lorvane {

bool SubtitleSlot::post(int64_t start, int64_t duration, std::string text) {
    std::unique_lock guard(lock_);
    if (aborted_) {
        return false;
    }
    occupied_ = true;
    start_ = start;
    end_ = start + duration;
    text_ = std::move(text);
    signal_.wait(guard, [&] { return !occupied_ || aborted_; });
    // Still occupied means that abort ended the wait; an entry taken before the abort counts as
    // delivered.
    if (occupied_) {
        occupied_ = false;
        text_.clear();
        return false;
    }
    return true;
}

bool SubtitleSlot::take(int64_t now, int64_t& hideTime, std::string& text) {
    std::lock_guard guard(lock_);
    if (!occupied_ || start_ > now) {
        return false;
    }
    occupied_ = false;
    signal_.notify_one();
    // An entry for 1000 to 1500 is still shown at 1500; at 1600 it is dropped, yet the poster is
    // released and can offer the next one.
    if (now > end_) {
        return false;
    }
    hideTime = end_;
    text = std::move(text_);
    return true;
}

void SubtitleSlot::reset() {
    std::lock_guard guard(lock_);
    occupied_ = false;
    start_ = 0;
    end_ = 0;
    text_.clear();
    aborted_ = false;
}

void SubtitleSlot::abort() {
    std::lock_guard guard(lock_);
    aborted_ = true;
    signal_.notify_one();
}

}  // namespace lorvane
