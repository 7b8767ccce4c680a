/*
 * Runs queued functions one at a time on one thread: async() appends under lock_, run() takes from
 * the front.
 */
#include "library/serial_queue.h"

namespace lorvane {

// thread_ is declared last, so the lock, signal and queue exist before run() uses them.
SerialQueue::SerialQueue() : thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(lock_);
        ending_ = true;
        signal_.notify_all();
    }
    thread_.join();
}

void SerialQueue::async(std::function<void()> work) {
    std::lock_guard guard(lock_);
    work_.push_back(std::move(work));
    signal_.notify_all();
}

void SerialQueue::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        signal_.wait(guard, [this] { return ending_ || !work_.empty(); });
        if (work_.empty()) {
            return;  // ending, and nothing left
        }
        auto work = std::move(work_.front());
        work_.pop_front();
        // Unlocked while the work runs, so the work can itself call async() without deadlock.
        guard.unlock();
        work();
        guard.lock();
    }
}

}  // namespace lorvane
