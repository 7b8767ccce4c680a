#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QEventLoop>

namespace lorvane::test {

// Runs the Qt event loop until `condition` holds or a generous time-out passes. True when it
// held. The loop sleeps until events come, so this is no busy wait.
inline bool processEventsUntil(const std::function<bool()>& condition,
                               std::chrono::seconds timeout = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace lorvane::test
