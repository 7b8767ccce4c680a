#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace lorvane::test {

// For states that announce themselves to nobody (a queue filling up, a thread blocking): checks
// `condition` every millisecond until it holds or a generous time-out passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace lorvane::test
