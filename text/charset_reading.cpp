#include "text/charset_reading.h"

#include <memory>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

namespace lorvane {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// White space, ASCII digits and ASCII punctuation end words ("крови.mp3" is two).
bool endsWord(char32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x3000 ||
           (c >= 0x21 && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Han, kana and Hangul share words; other scripts are their own.
int scriptGroup(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    switch (script) {
        case USCRIPT_COMMON:
        case USCRIPT_INHERITED:
        case USCRIPT_INVALID_CODE:
            return -1;
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA:
        case USCRIPT_HANGUL:
        case USCRIPT_BOPOMOFO:
            return USCRIPT_HAN;
        default:
            return script;
    }
}

// A character outside ASCII that no language writes next to a letter: superscript digits,
// spacing accents, controls and symbols ("mas³o", "tob¹", "¦wiêto"), except the few symbols that
// do stand next to words (°C, ©, ®, ™).
bool isOddBesideALetter(char32_t c) {
    if (c < 0x80 || std::u32string_view(U"°©®™").find(c) != std::u32string_view::npos) {
        return false;
    }
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
            return true;
        default:
            return false;
    }
}

bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c));
}

bool isPunctuation(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

int wordOddities(std::u32string_view word) {
    int count = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const bool letterBefore = i > 0 && isLetter(word[i - 1]);
        const bool letterAfter = i + 1 < word.size() && isLetter(word[i + 1]);
        if (isOddBesideALetter(word[i])) {
            count += letterBefore || letterAfter;
        } else if (word[i] >= 0x80 && isPunctuation(word[i])) {
            // Punctuation outside ASCII between two letters ("przyje¿d¿a").
            count += letterBefore && letterAfter;
        }
    }
    bool previousSmall = false;
    char32_t previous = 0;
    int lastScript = -1;
    int letters = 0;
    int accentedLatin = 0;
    for (const char32_t c : word) {
        const bool capital = u_isupper(static_cast<UChar32>(c));
        if (capital && previousSmall) {
            count += (c >= 0x80) + (previous >= 0x80);
        }
        if (u_isalpha(static_cast<UChar32>(c))) {
            ++letters;
            const int script = scriptGroup(c);
            accentedLatin += c >= 0x80 && script == USCRIPT_LATIN;
            if (script >= 0) {
                count += lastScript >= 0 && script != lastScript;
                lastScript = script;
            }
        }
        previousSmall = u_islower(static_cast<UChar32>(c));
        previous = c;
    }
    // Latin words have plain letters among their accented ones; Cyrillic or Greek read in a
    // Latin set gives words made of accented letters only.
    count += letters >= 3 && accentedLatin == letters;
    // Czech and Slovak never start a word with ý; Turkish starts many with İ and ı, whose bytes
    // the Central European and Western sets read as Ý and ý ("Ýstanbul").
    count += word.size() > 1 && (word[0] == U'Ý' || word[0] == U'ý') && isLetter(word[1]);
    return count;
}

bool isThaiConsonant(char32_t c) {
    return c >= 0x0E01 && c <= 0x0E2E;
}

bool isThaiFollowingMark(char32_t c) {
    return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

bool isThaiLeadingVowel(char32_t c) {
    return c >= 0x0E40 && c <= 0x0E44;
}

bool isVietnameseVowel(char32_t c) {
    const char32_t small = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    return std::u32string_view(U"aeiouyăâêôơư").find(small) != std::u32string_view::npos;
}

bool isVietnameseToneMark(char32_t c) {
    return c == 0x0300 || c == 0x0301 || c == 0x0303 || c == 0x0309 || c == 0x0323;
}

}  // namespace

std::optional<std::u32string> readCharset(std::string_view bytes, const std::string& charset,
                                          bool strict) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(charset.c_str(), &status));
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    if (strict) {
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
    }
    // A byte gives at most two UTF-16 units in every set ICU converts from.
    std::u16string units(bytes.size() * 2 + 1, u'\0');
    const int32_t length =
        ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::u32string text;
    text.reserve(static_cast<std::size_t>(length));
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(units.data(), i, length, c);
        if (strict && ((c >= 0x80 && c <= 0x9F) || u_charType(c) == U_PRIVATE_USE_CHAR ||
                       u_charType(c) == U_UNASSIGNED || c == 0xFFFD)) {
            return std::nullopt;
        }
        text += static_cast<char32_t>(c);
    }
    return text;
}

int oddities(std::u32string_view text) {
    int count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && endsWord(text[i])) {
            ++i;
        }
        const std::size_t begin = i;
        while (i < text.size() && !endsWord(text[i])) {
            ++i;
        }
        count += wordOddities(text.substr(begin, i - begin));
    }
    return count;
}

int rareWesternLetters(std::u32string_view text) {
    int count = 0;
    for (const char32_t c : text) {
        count += std::u32string_view(U"ðþÐÞýÝšžŠŽ").find(c) != std::u32string_view::npos;
    }
    return count;
}

bool looksThai(std::u32string_view text) {
    int thai = 0;
    int misplaced = 0;
    char32_t previous = 0;
    for (const char32_t c : text) {
        thai += c >= 0x0E00 && c <= 0x0E7F;
        if (isThaiFollowingMark(c) && !isThaiConsonant(previous) &&
            !isThaiFollowingMark(previous)) {
            ++misplaced;
        }
        if (isThaiLeadingVowel(previous) && !isThaiConsonant(c)) {
            ++misplaced;
        }
        previous = c;
    }
    // Han or Cyrillic bytes read as Thai break some of these rules, or mix Thai letters with
    // Latin ones inside words.
    return thai >= 10 && (misplaced + oddities(text)) * 20 < thai;
}

bool looksVietnamese(std::u32string_view text) {
    int marks = 0;
    int misplaced = 0;
    int letters = 0;
    char32_t previous = 0;
    for (const char32_t c : text) {
        if (isVietnameseToneMark(c)) {
            (isVietnameseVowel(previous) ? marks : misplaced) += 1;
        }
        letters += std::u32string_view(U"ơưđăƠƯĐĂ").find(c) != std::u32string_view::npos;
        previous = c;
    }
    return marks >= 3 && misplaced * 10 <= marks && letters >= 1;
}

}  // namespace lorvane
