#pragma once

#include <cmath>

namespace lorvane {

// A time in seconds as the screens show it: seconds rounded to the nearest (halves away from
// zero), a rounded 60 carrying into the minutes and on into the hours.
struct TimeSplit {
    unsigned hours = 0;
    unsigned minutes = 0;
    unsigned seconds = 0;
};

inline TimeSplit splitTime(double time) {
    if (!std::isfinite(time) || time < 0) {
        time = 0;
    }
    TimeSplit split;
    split.seconds = static_cast<unsigned>(std::round(std::fmod(time, 60.0)));
    split.minutes = static_cast<unsigned>(std::floor(std::fmod(time / 60.0, 60.0)));
    split.hours = static_cast<unsigned>(std::floor(time / 3600.0));
    if (split.seconds == 60) {
        split.seconds = 0;
        if (++split.minutes == 60) {
            split.minutes = 0;
            ++split.hours;
        }
    }
    return split;
}

}  // namespace lorvane
