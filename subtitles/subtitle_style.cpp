/*
 * Keeps one style for the whole process behind one mutex; reading and replacing both copy it
 * whole, so no reader sees a half-made change.
 */
#include "subtitles/subtitle_style.h"

#include <mutex>

namespace lorvane {

namespace {

std::mutex& styleLock() {
    static std::mutex lock;
    return lock;
}

SubtitleStyle& storedStyle() {
    static SubtitleStyle style;
    return style;
}

}  // namespace

SubtitleStyle SubtitleStyle::current() {
    std::lock_guard guard(styleLock());
    return storedStyle();
}

void SubtitleStyle::setCurrent(const SubtitleStyle& style) {
    std::lock_guard guard(styleLock());
    storedStyle() = style;
}

}  // namespace lorvane
