#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace lorvane {

// A one-entry mailbox for the next subtitle: its text and display interval (ns). The entry
// carries its own text, so whoever shows it shows the text of that very entry.
class SubtitleSlot {
  public:
    // Offers an entry and waits until it is taken or expires (true), or the slot is aborted
    // (false: the entry is withdrawn, so the poster can offer it again after a reset).
    bool post(int64_t start, int64_t duration, std::string text);
    // Takes the entry when its start has come; true, with `hideTime` set to its end and `text`
    // to its text, when `now` still lies inside its interval.
    bool take(int64_t now, int64_t& hideTime, std::string& text);
    void reset();
    void abort();

  private:
    // All guarded by lock_.
    bool occupied_ = false;
    int64_t start_ = 0;
    int64_t end_ = 0;
    std::string text_;
    std::mutex lock_;
    std::condition_variable signal_;
    bool aborted_ = false;
};

}  // namespace lorvane
