#pragma once

#include <cstdint>
#include <string>

namespace lorvane {

// One subtitle ready for display: UTF-8 text with line feeds, shown from start for duration.
struct SubtitleMessage {
    std::string text;
    int64_t start = 0;     // ns
    int64_t duration = 0;  // ns
};

}  // namespace lorvane
