#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace lorvane::test {

// Waits on `signal` until `done` holds, for at most a time-out generous enough for a loaded
// machine. True when it held.
inline bool waitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                    const std::function<bool()>& done,
                    std::chrono::seconds timeout = std::chrono::seconds(60)) {
    return signal.wait_for(lock, timeout, done);
}

}  // namespace lorvane::test
