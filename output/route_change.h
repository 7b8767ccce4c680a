#pragma once

namespace lorvane {

// Why the audio route changed.
constexpr int kRouteChangeNewDeviceAvailable = 1;
constexpr int kRouteChangeOldDeviceUnavailable = 2;

// Announces "HeadSetUnpluggedNotification" when the output device went away; other reasons are
// ignored. Any thread.
void audioRouteChanged(int reason);

}  // namespace lorvane
