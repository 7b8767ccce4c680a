#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace lorvane::test {

// A main thread for code that reports through a dispatcher, without Qt: work posted from any
// thread runs on the thread that calls runUntil, in the order it was posted.
class MainLoop {
  public:
    using Dispatcher = std::function<void(std::function<void()>)>;

    Dispatcher dispatcher() {
        return [this](std::function<void()> work) { post(std::move(work)); };
    }

    void post(std::function<void()> work) {
        std::lock_guard guard(lock_);
        work_.push_back(std::move(work));
        signal_.notify_all();
    }

    // Runs posted work until `done` holds; false when a time-out generous enough for a loaded
    // machine passes first. `done` is asked at once and after each batch: the work that was
    // waiting when the batch began, so that a steady stream of posts cannot starve it.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::unique_lock guard(lock_);
        for (;;) {
            std::deque<std::function<void()>> batch;
            batch.swap(work_);
            guard.unlock();
            for (auto& work : batch) {
                work();
            }
            batch.clear();  // what the work held goes here, on this thread
            const bool finished = done();
            guard.lock();
            if (finished) {
                return true;
            }
            if (!signal_.wait_until(guard, deadline, [&] { return !work_.empty(); })) {
                return false;
            }
        }
    }

  private:
    std::mutex lock_;  // guards work_
    std::condition_variable signal_;
    std::deque<std::function<void()>> work_;
};

}  // namespace lorvane::test
