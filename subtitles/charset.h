#pragma once

#include <string>
#include <string_view>

namespace lorvane {

// The most likely character set of the bytes as ICU names it ("UTF-8", "windows-1251", ...),
// whatever the detector's confidence; empty when ICU finds nothing.
std::string detectCharset(std::string_view bytes);

// The bytes converted to UTF-8 from `charset`, or from the detected character set when `charset`
// is empty. Bytes that are invalid in that character set are dropped. Empty on failure.
std::string convertToUTF8(std::string_view bytes, const std::string& charset);

}  // namespace lorvane
