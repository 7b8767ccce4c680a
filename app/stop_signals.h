#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace lorvane {

// SIGINT, SIGTERM and SIGHUP, turned into a call on the main thread's event loop: the handler only
// writes the signal's number to a pipe that the loop watches.
class StopSignals {
  public:
    // Throws std::runtime_error when the pipe cannot be made.
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The number of the signal received, or 0.
    int received() const { return received_; }

  private:
    std::function<void()> onStop_;
    std::unique_ptr<QSocketNotifier> notifier_;
    int received_ = 0;
};

}  // namespace lorvane
