#pragma once

#include <functional>

namespace lorvane {

// Runs `work` on the main (GUI) thread, queued behind what is already waiting there. Without an
// application object there is no main loop, and `work` runs at once on the calling thread.
void runOnMain(std::function<void()> work);

// Runs `work` on the shared background pool (work a user waits for: probing a stream, analysing
// a file handed over by another application).
void runInBackground(std::function<void()> work);

// Runs `work` on the low-priority pool (work nobody waits for: preview captures, backup marks).
// Its threads run at the lowest priority, so they never slow playback or the screens.
void runAtLowPriority(std::function<void()> work);

// Waits until both pools have run everything given to them (for an orderly exit and tests).
void waitForBackgroundWork();

}  // namespace lorvane
