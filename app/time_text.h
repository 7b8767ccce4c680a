#pragma once

#include <string>

namespace lorvane {

// A time in seconds as "M:SS", or "H:MM:SS" from one hour on. Seconds are rounded to the nearest
// (halves away from zero), carrying into minutes and hours.
std::string timeText(double seconds);

}  // namespace lorvane
