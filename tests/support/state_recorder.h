/*
 * Records each reported state together with the reporting thread, under one lock, so that a test
 * can wait for a state and then compare both lists index by index.
 */
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/media_controller.h"

namespace lorvane::test {

// Collects a controller's state reports with the thread each came from.
class StateRecorder {
  public:
    MediaController::StateCallback callback() {
        // Captures `this`, so the recorder must outlive every copy of the callback.
        return [this](MediaController::State state) {
            std::lock_guard guard(lock_);
            states_.push_back(state);
            threads_.push_back(std::this_thread::get_id());
            signal_.notify_all();
        };
    }
    bool waitFor(MediaController::State state) {
        std::unique_lock guard(lock_);
        // Looks at the latest state only: one that was reported and already replaced does not end
        // the wait.
        return signal_.wait_for(guard, std::chrono::seconds(120),
                                [&] { return !states_.empty() && states_.back() == state; });
    }
    std::vector<int> states() {
        std::lock_guard guard(lock_);
        return {states_.begin(), states_.end()};
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard guard(lock_);
        return threads_;
    }

  private:
    std::mutex lock_;
    std::condition_variable signal_;
    std::vector<MediaController::State> states_;
    std::vector<std::thread::id> threads_;
};

}  // namespace lorvane::test
