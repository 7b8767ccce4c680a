#pragma once

#include <string>
#include <string_view>

namespace lorvane {

// The most likely character set of the bytes ("UTF-8", "windows-1251", ...), whatever the
// detector's confidence, under a name that both ICU and iconv (FFmpeg's subtitle converter)
// accept; empty when ICU finds nothing.
std::string detectCharset(std::string_view bytes);

// The name of a character set as ICU's detector reports it, mapped to one that iconv accepts
// ("ISO-8859-8-I" -> "ISO-8859-8", "IBM424_rtl" -> "IBM424").
std::string converterCharsetName(const std::string& detectedName);

// The bytes converted to UTF-8 from `charset`, or from the detected character set when `charset`
// is empty. Bytes that are invalid in that character set are dropped. Empty on failure.
std::string convertToUTF8(std::string_view bytes, const std::string& charset);

}  // namespace lorvane
