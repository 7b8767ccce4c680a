// Subtitle files, tags, CUE sheets and playlists reach the character-set routines as raw bytes.
// Input: one byte choosing a character set to convert from, then the text.

#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "text/charset.h"

using lorvane::fuzz::isUtf8;
using lorvane::fuzz::require;

namespace {

// Every name ICU's detector gives, so that each conversion a detection can lead to is tried on
// any bytes, and a name no converter knows.
const char* const kCharsets[] = {
    "UTF-8",        "UTF-16BE",     "UTF-16LE",     "UTF-32BE",       "UTF-32LE",
    "Shift_JIS",    "ISO-2022-JP",  "ISO-2022-CN",  "ISO-2022-KR",    "GB18030",
    "EUC-JP",       "EUC-KR",       "Big5",         "ISO-8859-1",     "ISO-8859-2",
    "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",     "ISO-8859-8-I",
    "ISO-8859-9",   "windows-1250", "windows-1251", "windows-1252",   "windows-1253",
    "windows-1254", "windows-1255", "windows-1256", "KOI8-R",         "IBM424_rtl",
    "IBM424_ltr",   "IBM420_rtl",   "IBM420_ltr",   "no-such-charset"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string charset = kCharsets[data[0] % std::size(kCharsets)];
    const std::string_view text = lorvane::fuzz::bytesOf(data + 1, size - 1);

    const std::string detected = lorvane::detectCharset(text);
    const std::string converted = lorvane::convertToUTF8(text, "");
    require(isUtf8(converted), "a conversion gives UTF-8");
    require(converted == lorvane::convertToUTF8(text, detected),
            "no character set means the detected one");
    require(isUtf8(lorvane::convertToUTF8(text, charset)), "a conversion gives UTF-8");
    require(isUtf8(lorvane::tagTextToUTF8(text)), "a tag's text is UTF-8");
    return 0;
}
