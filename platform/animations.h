#pragma once

#include <functional>

class QPropertyAnimation;

namespace lorvane::animations {

// False when LORVANE_ANIMATIONS=0 (tests, slow remote displays): every change then happens at
// once. Read at each call, so a test may switch it.
bool enabled();

// Starts `animation` (which is deleted when it stops) and calls `completion` exactly once:
// `true` when it reached its end, `false` when it was interrupted (stopped or deleted early).
// With animations off the property jumps to the end value and `completion(true)` runs before
// this returns.
void run(QPropertyAnimation* animation, std::function<void(bool finished)> completion = {});

// Stops a running animation started by run(); its completion runs now with `false`.
void interrupt(QPropertyAnimation* animation);

}  // namespace lorvane::animations
