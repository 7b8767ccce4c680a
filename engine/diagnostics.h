#pragma once

#include <string>
#include <typeinfo>

namespace lorvane {

// FFmpeg error code as text, as av_strerror spells it into a 64-byte buffer.
std::string errorText(int code);

// One line on standard error, flushed at once. Lines from different threads never interleave.
void writeDiagnostic(const std::string& line);

// The compiler's spelling of a type, used as the prefix of engine messages ("P15MediaController").
template <typename T>
std::string typeName(const T&) {
    return typeid(T).name();
}

}  // namespace lorvane
