#pragma once

#include <chrono>
#include <cstdint>

namespace lorvane {

// The monotonic clock the engine times presentation with, in ns.
inline int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace lorvane
