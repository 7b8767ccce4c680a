#pragma once

#include <functional>

namespace lorvane {

// Runs `work` on the main (GUI) thread, queued behind what is already waiting there. Without an
// application object there is no main loop, and `work` runs at once on the calling thread.
void runOnMain(std::function<void()> work);

}  // namespace lorvane
