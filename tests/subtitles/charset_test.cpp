#include "subtitles/charset.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lorvane
