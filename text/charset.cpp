#include "text/charset.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucsdet.h>
#include <unicode/utf8.h>

#include "text/charset_reading.h"
#include "text/dialogue_text.h"

namespace lorvane {

namespace {

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

struct Match {
    std::string name;  // as ICU names it
    int confidence;
};

bool isMultiByteSet(const std::string& name) {
    return name == "Shift_JIS" || name == "EUC-JP" || name == "EUC-KR" || name == "GB18030" ||
           name == "Big5";
}

bool isWesternSet(const std::string& name) {
    return name == "ISO-8859-1" || name == "windows-1252";
}

// ICU's matches for the sample, best first, without the Unicode forms (the caller has ruled
// those out), the EBCDIC sets (no subtitle or tag is EBCDIC) and the multi-byte sets ICU is not
// sure of, which read almost any pair of high bytes (those go to `unsure`).
std::vector<Match> detectorMatches(std::string_view sample, int leastMultiByteConfidence,
                                   std::vector<std::string>* unsure = nullptr) {
    std::vector<Match> result;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status) || sample.empty()) {
        return result;
    }
    ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status)) {
        return result;
    }
    for (int32_t i = 0; i < count; ++i) {
        const char* name = ucsdet_getName(matches[i], &status);
        const int confidence = ucsdet_getConfidence(matches[i], &status);
        if (U_FAILURE(status) || !name) {
            return result;
        }
        const std::string set(name);
        if (set.rfind("UTF-", 0) == 0 || set.rfind("IBM4", 0) == 0) {
            continue;
        }
        if (isMultiByteSet(set) && confidence < leastMultiByteConfidence) {
            if (unsure) {
                unsure->push_back(set);
            }
            continue;
        }
        result.push_back({set, confidence});
    }
    return result;
}

// The candidates in ICU's order, each followed by the set that shares most of its letters where
// ICU does not report that one itself (the Windows form of an ISO set, Ukrainian KOI8), then,
// when `common`, the common single-byte sets ICU did not name.
std::vector<std::string> candidateSets(const std::vector<Match>& matches, bool common) {
    static const std::pair<const char*, const char*> kRelated[] = {
        {"ISO-8859-1", "windows-1252"}, {"ISO-8859-2", "windows-1250"},
        {"ISO-8859-6", "windows-1256"}, {"ISO-8859-7", "windows-1253"},
        {"ISO-8859-8", "windows-1255"}, {"ISO-8859-8-I", "windows-1255"},
        {"ISO-8859-9", "windows-1254"}, {"KOI8-R", "KOI8-U"},
    };
    std::vector<std::string> result;
    const auto add = [&result](const std::string& name) {
        if (std::find(result.begin(), result.end(), name) == result.end()) {
            result.push_back(name);
        }
    };
    for (const auto& match : matches) {
        add(match.name);
        for (const auto& [set, related] : kRelated) {
            if (match.name == set) {
                add(related);
            }
        }
    }
    // ICU finds little in a line or two; the common sets then compete on their readings alone.
    for (const char* set : {"windows-1252", "windows-1250", "windows-1251", "windows-1253",
                            "windows-1254", "windows-1255", "windows-1256", "KOI8-R"}) {
        if (common) {
            add(set);
        }
    }
    return result;
}

struct Reading {
    std::string charset;
    std::u32string text;
    int oddities = 0;
};

// Of the candidates that read all of `bytes`, the one whose reading of `sample` has the fewest
// odd characters (then the fewest rare Western letters, then ICU's order).
std::optional<Reading> bestReading(std::string_view bytes, std::string_view sample,
                                   const std::vector<std::string>& candidates) {
    std::optional<Reading> best;
    std::pair<int, int> bestKey;
    for (const auto& candidate : candidates) {
        if (!readCharset(bytes, candidate)) {
            continue;
        }
        auto text = readCharset(sample, candidate, false);
        if (!text) {
            continue;
        }
        const int odd = oddities(*text);
        const std::pair<int, int> key{odd, isWesternSet(candidate) ? rareWesternLetters(*text) : 0};
        if (!best || key < bestKey) {
            best = Reading{candidate, std::move(*text), odd};
            bestKey = key;
        }
    }
    return best;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::u32string utf32(std::string_view utf8) {
    std::u32string result;
    const auto* data = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(data, i, length, c);
        result += static_cast<char32_t>(c);
    }
    return result;
}

std::string utf8(std::u32string_view text) {
    std::string result;
    for (const char32_t c : text) {
        uint8_t units[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(units, length, static_cast<UChar32>(c));
        result.append(reinterpret_cast<const char*>(units), static_cast<std::size_t>(length));
    }
    return result;
}

}  // namespace

bool startsWithByteOrderMark(std::string_view bytes) {
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" ||
           bytes.substr(0, 2) == "\xFE\xFF";
}

std::optional<std::string> byteOrderMarkedToUTF8(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return std::string(bytes.substr(3));
    }
    const bool little = bytes.substr(0, 2) == "\xFF\xFE";
    if (!little && bytes.substr(0, 2) != "\xFE\xFF") {
        return std::nullopt;
    }
    // An odd last byte is half a character: dropped with the rest of what is invalid.
    return convertToUTF8(bytes.substr(2), little ? "UTF-16LE" : "UTF-16BE");
}

std::string converterCharsetName(const std::string& detectedName) {
    if (detectedName == "Shift_JIS") {
        return "CP932";
    }
    // Logical-order Hebrew: the same bytes as ISO-8859-8, a name iconv does not know.
    if (detectedName.size() > 2 && detectedName.compare(detectedName.size() - 2, 2, "-I") == 0) {
        return detectedName.substr(0, detectedName.size() - 2);
    }
    // EBCDIC Hebrew and Arabic in visual or logical order: one code page each.
    for (const char* suffix : {"_rtl", "_ltr"}) {
        const std::size_t at = detectedName.rfind(suffix);
        if (at != std::string::npos && at + 4 == detectedName.size()) {
            return detectedName.substr(0, at);
        }
    }
    return detectedName;
}

std::string detectCharset(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return "UTF-8";
    }
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        return "UTF-16LE";
    }
    if (bytes.substr(0, 2) == "\xFE\xFF") {
        return "UTF-16BE";
    }
    if (isValidUtf8(bytes)) {
        return "UTF-8";
    }
    const std::string dialogue = dialogueText(bytes);
    const std::string words = nonAsciiWords(dialogue);
    const std::string_view sample = !words.empty()      ? std::string_view(words)
                                    : !dialogue.empty() ? std::string_view(dialogue)
                                                        : bytes;
    std::vector<std::string> unsureMultiByte;
    const auto matches = detectorMatches(sample, 20, &unsureMultiByte);
    // ICU's multi-byte recognisers count valid characters and common ones; when one leads, it
    // is right.
    if (!matches.empty() && isMultiByteSet(matches.front().name) &&
        readCharset(bytes, matches.front().name)) {
        return converterCharsetName(matches.front().name);
    }
    if (const auto thai = readCharset(bytes, "TIS-620"); thai && looksThai(*thai)) {
        return "TIS-620";
    }
    if (const auto vietnamese = readCharset(bytes, "windows-1258");
        vietnamese && looksVietnamese(*vietnamese)) {
        return "windows-1258";
    }
    // A multi-byte set ICU is not sure of (a line or two) comes last: it wins only with a
    // reading less odd than every single-byte one.
    auto candidates = candidateSets(matches, true);
    candidates.insert(candidates.end(), unsureMultiByte.begin(), unsureMultiByte.end());
    if (const auto best = bestReading(bytes, dialogue, candidates)) {
        return converterCharsetName(best->charset);
    }
    return matches.empty() ? std::string() : converterCharsetName(matches.front().name);
}

std::string convertToUTF8(std::string_view bytes, const std::string& charset) {
    const std::string name = charset.empty() ? detectCharset(bytes) : charset;
    if (name.empty() || bytes.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    Converter from(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) {
        return {};
    }
    ucnv_setToUCallBack(from.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
    // A byte never makes more than two UTF-16 units (one for every single-byte set).
    std::vector<UChar> units(bytes.size() * 2 + 1);
    const int32_t unitCount =
        ucnv_toUChars(from.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return {};
    }
    Converter to(ucnv_open("UTF-8", &status));
    if (U_FAILURE(status)) {
        return {};
    }
    std::string result(static_cast<std::size_t>(unitCount) * 4 + 1, '\0');
    const int32_t length =
        ucnv_fromUChars(to.get(), result.data(), static_cast<int32_t>(result.size()), units.data(),
                        unitCount, &status);
    if (U_FAILURE(status)) {
        return {};
    }
    result.resize(length);
    return result;
}

std::string tagTextToUTF8(std::string_view text) {
    if (!isValidUtf8(text)) {
        return convertToUTF8(text, "");
    }
    const std::u32string characters = utf32(text);
    const bool latin1 =
        std::all_of(characters.begin(), characters.end(), [](char32_t c) { return c < 0x100; });
    const bool ascii =
        std::all_of(characters.begin(), characters.end(), [](char32_t c) { return c < 0x80; });
    if (!latin1 || ascii) {
        return std::string(text);
    }
    // The bytes FFmpeg read as Latin-1.
    std::string bytes;
    for (const char32_t c : characters) {
        bytes += static_cast<char>(c);
    }
    const bool controls = std::any_of(characters.begin(), characters.end(),
                                      [](char32_t c) { return c >= 0x80 && c < 0xA0; });
    int letters = 0;
    int highLetters = 0;
    for (const char32_t c : characters) {
        if (u_isalpha(static_cast<UChar32>(c))) {
            ++letters;
            highLetters += c >= 0x80;
        }
    }
    // Latin text has ASCII letters around its accented ones; a tag of words made only of
    // accented letters is a non-Latin script read in the wrong set.
    const bool unlikeLatin = highLetters >= 4 && highLetters * 4 >= letters * 3;

    auto matches = detectorMatches(bytes, controls ? 10 : 50);
    std::erase_if(matches, [](const Match& match) { return isWesternSet(match.name); });
    auto candidates = candidateSets(matches, false);
    std::erase_if(candidates, isWesternSet);
    if (unlikeLatin || controls) {
        for (const char* set :
             {"windows-1251", "windows-1253", "windows-1255", "windows-1256", "KOI8-R"}) {
            if (std::find(candidates.begin(), candidates.end(), set) == candidates.end()) {
                candidates.emplace_back(set);
            }
        }
    }
    const auto best = bestReading(bytes, bytes, candidates);
    if (!best || best->text == characters) {
        return std::string(text);
    }
    const auto western = readCharset(bytes, controls ? "windows-1252" : "ISO-8859-1");
    const int westernOddities = western ? oddities(*western) : std::numeric_limits<int>::max();
    const auto match = std::find_if(matches.begin(), matches.end(),
                                    [&best](const Match& m) { return m.name == best->charset; });
    const bool confident =
        best->oddities < westernOddities ||
        (match != matches.end() && match->confidence >= 30 && highLetters >= 4) ||
        (unlikeLatin && best->oddities <= westernOddities);
    return confident ? utf8(best->text) : std::string(text);
}

}  // namespace lorvane
