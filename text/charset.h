#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorvane {

// The character set of the bytes of a text file ("UTF-8", "windows-1251", ...) under a name that
// both ICU and iconv (FFmpeg's subtitle converter) accept; empty when nothing fits. A byte-order
// mark decides; valid UTF-8 is UTF-8. Otherwise ICU's detector ranks the sets on the words that
// are not plain ASCII of the dialogue alone (a subtitle file's counters, timings, tags and ASS
// header would swamp a few native words), and the first of its candidates that reads the whole
// file, with the fewest odd characters in that reading, is taken. Thai (TIS-620) and Vietnamese
// (windows-1258), which ICU does not know, are recognised by their writing rules.
std::string detectCharset(std::string_view bytes);

// True when the bytes start with a UTF-8 or UTF-16 byte-order mark.
bool startsWithByteOrderMark(std::string_view bytes);

// The text of bytes that start with a byte-order mark, as UTF-8 without the mark, whatever its
// line ends; nothing for bytes without a mark. FFmpeg's own reading of UTF-16 loses text whose
// lines end in a lone LF, so side files are handed to it in UTF-8.
std::optional<std::string> byteOrderMarkedToUTF8(std::string_view bytes);

// The name of a character set as ICU's detector reports it, mapped to one that iconv accepts
// ("ISO-8859-8-I" -> "ISO-8859-8", "IBM424_rtl" -> "IBM424"). Shift_JIS becomes CP932, the
// Windows form the files are written in, where 0x5C is the backslash that ASS tags and line
// breaks (\N) need rather than a yen sign.
std::string converterCharsetName(const std::string& detectedName);

// The bytes converted to UTF-8 from `charset`, or from the detected character set when `charset`
// is empty. Bytes that are invalid in that character set are dropped. Empty on failure.
std::string convertToUTF8(std::string_view bytes, const std::string& charset);

// A tag as FFmpeg returns it (UTF-8), mended when it is legacy bytes read as Latin-1: text whose
// characters are all below U+0100 is read again as the bytes it came from, in the set detected
// for them, when that detection is confident. Anything else is kept exactly.
std::string tagTextToUTF8(std::string_view text);

}  // namespace lorvane
