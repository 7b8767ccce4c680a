#pragma once

#include <algorithm>
#include <chrono>

#include <QTimer>

namespace lorvane::test {

// Watches the thread it is made on (the GUI thread): a timer there must keep firing while the
// code under test loads, seeks and changes tracks. A call that waits for a streaming thread, a
// network peer or a worker shows as a long gap between two firings. Read it on the same thread.
class GuiWatchdog {
  public:
    using Clock = std::chrono::steady_clock;

    explicit GuiWatchdog(std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
        timer_.start();
    }

    // The longest time the thread was away from its event loop, up to now.
    std::chrono::milliseconds longestGap() const { return std::max(longest_, since(last_)); }
    int beats() const { return beats_; }

    // Forgets what was seen so far (after a set-up that may block by design).
    void reset() {
        last_ = Clock::now();
        longest_ = {};
    }

    // Far above what a loaded machine takes to run a timer, far below a wait for a peer that
    // never answers or a pipeline that never prerolls.
    static constexpr std::chrono::milliseconds kFrozen{3000};

  private:
    static std::chrono::milliseconds since(Clock::time_point then) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then);
    }
    void beat() {
        longest_ = std::max(longest_, since(last_));
        last_ = Clock::now();
        ++beats_;
    }

    QTimer timer_;
    Clock::time_point last_ = Clock::now();
    std::chrono::milliseconds longest_{};
    int beats_ = 0;
};

}  // namespace lorvane::test
