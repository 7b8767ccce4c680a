/*
 * Splits a time into hours, minutes and seconds and carries a rounded-up 60 upwards: 3599.6 first
 * gives 59 minutes and 60 seconds, then reads "1:00:00".
 */
#include "app/time_text.h"

#include <cmath>
#include <cstdio>

namespace lorvane {

std::string timeText(double t) {
    // NaN, the infinities and negative times read as "0:00".
    if (!std::isfinite(t) || t < 0) {
        t = 0;
    }
    long seconds = std::lround(std::fmod(t, 60.0));
    long minutes = static_cast<long>(std::floor(std::fmod(t / 60.0, 60.0)));
    long hours = static_cast<long>(std::floor(t / 3600.0));
    if (seconds == 60) {
        seconds = 0;
        if (++minutes == 60) {
            minutes = 0;
            ++hours;
        }
    }
    char text[32];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, seconds);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", minutes, seconds);
    }
    return text;
}

}  // namespace lorvane
