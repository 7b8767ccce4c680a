/*
 * Spells out FFmpeg errors and serialises diagnostic lines across threads.
 */
#include "engine/diagnostics.h"

#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
}

namespace lorvane {

std::string errorText(int code) {
    char buffer[64] = {};
    // Unknown codes also fill the buffer with generic text, so the result goes unchecked.
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

void writeDiagnostic(const std::string& line) {
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace lorvane
