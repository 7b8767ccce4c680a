#include "subtitles/charset.h"

#include <iconv.h>

#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

namespace lorvane {
namespace {

// "Привет, как дела? Это проверка кодировки субтитров." in windows-1251.
const std::string kCyrillic1251 =
    "\xcf\xf0\xe8\xe2\xe5\xf2, \xea\xe0\xea \xe4\xe5\xeb\xe0? \xdd\xf2\xee "
    "\xef\xf0\xee\xe2\xe5\xf0\xea\xe0 \xea\xee\xe4\xe8\xf0\xee\xe2\xea\xe8 "
    "\xf1\xf3\xe1\xf2\xe8\xf2\xf0\xee\xe2.";
const std::string kCyrillicUtf8 = "Привет, как дела? Это проверка кодировки субтитров.";

TEST(CharsetTest, DetectsShortCyrillicWhateverTheConfidence) {
    EXPECT_EQ(detectCharset(kCyrillic1251), "windows-1251");
}

TEST(CharsetTest, ConvertsWithADetectedOrGivenCharset) {
    EXPECT_EQ(convertToUTF8(kCyrillic1251, ""), kCyrillicUtf8);
    EXPECT_EQ(convertToUTF8(kCyrillic1251, "windows-1251"), kCyrillicUtf8);
    EXPECT_EQ(convertToUTF8("caf\xe9 cr\xe8me", "ISO-8859-1"), "café crème");
}

TEST(CharsetTest, DropsInvalidBytes) {
    EXPECT_EQ(convertToUTF8("ab\xff\xfe"
                            "cd",
                            "UTF-8"),
              "abcd");
}

TEST(CharsetTest, FailuresGiveEmptyText) {
    EXPECT_EQ(convertToUTF8("", ""), "");
    EXPECT_EQ(convertToUTF8("text", "no-such-charset"), "");
}

// Every character set ICU's detector can name, plus the windows code pages it reports for text
// with their extra letters.
std::vector<std::string> detectableCharsets() {
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    UEnumeration* names = ucsdet_getAllDetectableCharsets(detector, &status);
    std::set<std::string> result = {"windows-1250", "windows-1252", "windows-1253",
                                    "windows-1254", "windows-1255", "windows-1256"};
    while (const char* name = uenum_next(names, nullptr, &status)) {
        result.insert(name);
    }
    uenum_close(names);
    ucsdet_close(detector);
    return {result.begin(), result.end()};
}

TEST(CharsetTest, EveryDetectableCharsetMapsToANameBothConvertersAccept) {
    const auto names = detectableCharsets();
    ASSERT_GT(names.size(), 20u);
    for (const auto& detected : names) {
        const std::string name = converterCharsetName(detected);
        SCOPED_TRACE(detected + " -> " + name);
        const iconv_t converter = iconv_open("UTF-8", name.c_str());
        EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
        if (converter != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(converter);
        }
        UErrorCode status = U_ZERO_ERROR;
        UConverter* icu = ucnv_open(name.c_str(), &status);
        EXPECT_TRUE(U_SUCCESS(status));
        ucnv_close(icu);
    }
}

TEST(CharsetTest, MapsOnlyTheNamesIconvDoesNotKnow) {
    const std::pair<const char*, const char*> cases[] = {
        {"ISO-8859-8-I", "ISO-8859-8"},   {"IBM424_rtl", "IBM424"}, {"IBM424_ltr", "IBM424"},
        {"IBM420_rtl", "IBM420"},         {"IBM420_ltr", "IBM420"}, {"ISO-8859-8", "ISO-8859-8"},
        {"windows-1251", "windows-1251"}, {"UTF-8", "UTF-8"},       {"", ""},
    };
    for (const auto& [detected, expected] : cases) {
        EXPECT_EQ(converterCharsetName(detected), expected) << detected;
    }
}

// "שלום, מה שלומך היום? זוהי בדיקה של כתוביות בעברית." in windows-1255.
const std::string kHebrew1255 =
    "\xf9\xec\xe5\xed, \xee\xe4 \xf9\xec\xe5\xee\xea \xe4\xe9\xe5\xed? \xe6\xe5\xe4\xe9 "
    "\xe1\xe3\xe9\xf7\xe4 \xf9\xec \xeb\xfa\xe5\xe1\xe9\xe5\xfa \xe1\xf2\xe1\xf8\xe9\xfa.";

TEST(CharsetTest, HebrewIsDetectedUnderAConvertibleName) {
    const std::string name = detectCharset(kHebrew1255);
    const iconv_t converter = iconv_open("UTF-8", name.c_str());
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << name;
    iconv_close(converter);
    EXPECT_EQ(convertToUTF8(kHebrew1255, ""), "שלום, מה שלומך היום? זוהי בדיקה של כתוביות בעברית.");
}

}  // namespace
}  // namespace lorvane
