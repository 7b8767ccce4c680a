#pragma once

#include <string>

namespace lorvane {

// FFmpeg error code as text, as av_strerror spells it into a 64-byte buffer.
std::string errorText(int code);

// One line on standard error, flushed at once. Lines from different threads never interleave.
void writeDiagnostic(const std::string& line);

// Prefixes of the engine's and the outputs' messages: the compiler's spelling of a pointer to the
// class, as the messages have always started.
inline constexpr const char* kControllerMessagePrefix = "P15MediaController";
inline constexpr const char* kAudioRenderMessagePrefix = "P11AudioRender";
inline constexpr const char* kVideoRenderMessagePrefix = "11VideoRender";

}  // namespace lorvane
