#include "app/status_line.h"

#include <cmath>
#include <cstdio>

#include <unistd.h>

#include "app/time_text.h"

namespace lorvane {

StatusLine::StatusLine() : enabled_(::isatty(STDOUT_FILENO)) {}

StatusLine::~StatusLine() {
    if (enabled_ && shown_) {
        std::fputs("\n", stdout);
    }
}

void StatusLine::setState(const char* state) {
    state_ = state;
    show();
}

void StatusLine::setPosition(double fraction) {
    fraction_ = std::isfinite(fraction) ? fraction : 0;
    show();
}

void StatusLine::show() {
    if (!enabled_) {
        return;
    }
    std::printf("\r\033[K%s / %s  %s", timeText(fraction_ * duration_).c_str(),
                timeText(duration_).c_str(), state_.c_str());
    std::fflush(stdout);
    shown_ = true;
}

}  // namespace lorvane
