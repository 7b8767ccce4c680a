/*
 * Checks the path from bytes of unknown encoding to UTF-8 text: detecting a character set, mapping
 * its name to one the converters accept, converting, and honouring byte order marks. It also
 * covers picking the spoken words out of subtitle files and repairing tags that were decoded as
 * Latin-1. Legacy input is either spelled out in escapes or made with iconv by a helper, and the
 * expected values are UTF-8 literals.
 */
#include "text/charset.h"
#include "text/dialogue_text.h"

#include <iconv.h>

#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

namespace lorvane {
namespace {

// The UTF-8 text in another character set, as another program would have saved it.
std::string convertFromUTF8ForTest(const std::string& text, const char* charset) {
    // iconv_open takes the target first and the source second.
    const iconv_t converter = iconv_open(charset, "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << charset;
    std::string in = text;
    // Four output bytes per input byte, plus four, leaves ample room for the sets used here,
    // UTF-16 included.
    std::string out(text.size() * 4 + 4, '\0');
    char* input = in.data();
    char* output = out.data();
    std::size_t inputLeft = in.size();
    std::size_t outputLeft = out.size();
    EXPECT_NE(iconv(converter, &input, &inputLeft, &output, &outputLeft),
              static_cast<std::size_t>(-1));
    iconv_close(converter);
    // iconv lowers `outputLeft` by what it wrote. "ab" to UTF-16LE starts with 12 bytes, leaves 8,
    // and so the result is cut to 4.
    out.resize(out.size() - outputLeft);
    return out;
}

// "Привет, как дела? Это проверка кодировки субтитров." in windows-1251.
const std::string kCyrillic1251 =
    "\xcf\xf0\xe8\xe2\xe5\xf2, \xea\xe0\xea \xe4\xe5\xeb\xe0? \xdd\xf2\xee "
    "\xef\xf0\xee\xe2\xe5\xf0\xea\xe0 \xea\xee\xe4\xe8\xf0\xee\xe2\xea\xe8 "
    "\xf1\xf3\xe1\xf2\xe8\xf2\xf0\xee\xe2.";
const std::string kCyrillicUtf8 = "Привет, как дела? Это проверка кодировки субтитров.";

TEST(CharsetTest, DetectsShortCyrillicWhateverTheConfidence) {
    EXPECT_EQ(detectCharset(kCyrillic1251), "windows-1251");
}

// File names in a playlist: Cyrillic and Latin in one word, which a Latin set's reading of the
// Cyrillic letters would not have.
TEST(CharsetTest, CyrillicNextToLatinInOneWord) {
    // Two names are joined with nothing between them, so "mp3" touches the first Cyrillic letter
    // of the next name and both scripts share a word.
    const std::string names =
        "\xca\xe8\xed\xee - \xc3\xf0\xf3\xef\xef\xe0 \xea\xf0\xee\xe2\xe8.mp3"
        "\xcf\xe0\xf7\xea\xe0 \xf1\xe8\xe3\xe0\xf0\xe5\xf2.mp3";
    EXPECT_EQ(convertToUTF8(names, ""), "Кино - Группа крови.mp3Пачка сигарет.mp3");
}

TEST(CharsetTest, ConvertsWithADetectedOrGivenCharset) {
    // An empty name asks for detection, a given one is used as it stands. Both must lead to the
    // same text.
    EXPECT_EQ(convertToUTF8(kCyrillic1251, ""), kCyrillicUtf8);
    EXPECT_EQ(convertToUTF8(kCyrillic1251, "windows-1251"), kCyrillicUtf8);
    EXPECT_EQ(convertToUTF8("caf\xe9 cr\xe8me", "ISO-8859-1"), "café crème");
}

TEST(CharsetTest, DropsInvalidBytes) {
    // The literal is split because c and d are hex digits: written together, they would be read as
    // part of the `\xfe` escape.
    EXPECT_EQ(convertToUTF8("ab\xff\xfe"
                            "cd",
                            "UTF-8"),
              "abcd");
}

TEST(CharsetTest, FailuresGiveEmptyText) {
    EXPECT_EQ(convertToUTF8("", ""), "");
    // An unknown set gives empty text, not the input unchanged, so a caller can tell that the
    // conversion failed.
    EXPECT_EQ(convertToUTF8("text", "no-such-charset"), "");
}

// Every character set ICU's detector can name, plus the windows code pages it reports for text
// with their extra letters and the sets recognised beside it.
std::vector<std::string> detectableCharsets() {
    // ICU calls do nothing when handed a status that already holds an error, so it must start as
    // zero.
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    UEnumeration* names = ucsdet_getAllDetectableCharsets(detector, &status);
    // A set, because names listed here may also come from the detector, and each needs testing
    // just once.
    std::set<std::string> result = {"windows-1250", "windows-1252", "windows-1253",
                                    "windows-1254", "windows-1255", "windows-1256",
                                    "windows-1258", "TIS-620",      "KOI8-U"};
    while (const char* name = uenum_next(names, nullptr, &status)) {
        result.insert(name);
    }
    // The caller owns both the enumeration and the detector and has to close them.
    uenum_close(names);
    ucsdet_close(detector);
    return {result.begin(), result.end()};
}

TEST(CharsetTest, EveryDetectableCharsetMapsToANameBothConvertersAccept) {
    const auto names = detectableCharsets();
    // Keeps the loop from passing on a nearly empty list: nine names are put in by hand, so at
    // least twelve must have come from ICU.
    ASSERT_GT(names.size(), 20u);
    for (const auto& detected : names) {
        const std::string name = converterCharsetName(detected);
        SCOPED_TRACE(detected + " -> " + name);
        const iconv_t converter = iconv_open("UTF-8", name.c_str());
        EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
        // A failed open returns -1, which must not be closed. The expectation above does not stop
        // the test, so the remaining names are still tried.
        if (converter != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(converter);
        }
        UErrorCode status = U_ZERO_ERROR;
        UConverter* icu = ucnv_open(name.c_str(), &status);
        EXPECT_TRUE(U_SUCCESS(status));
        // ucnv_close accepts null, so a failed open needs no branch here.
        ucnv_close(icu);
    }
}

TEST(CharsetTest, MapsOnlyTheNamesIconvDoesNotKnow) {
    // The suffixes for text direction are dropped, and Shift_JIS becomes CP932. The other names,
    // the empty one included, must come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"ISO-8859-8-I", "ISO-8859-8"},   {"IBM424_rtl", "IBM424"}, {"IBM424_ltr", "IBM424"},
        {"IBM420_rtl", "IBM420"},         {"IBM420_ltr", "IBM420"}, {"ISO-8859-8", "ISO-8859-8"},
        {"windows-1251", "windows-1251"}, {"UTF-8", "UTF-8"},       {"", ""},
        {"Shift_JIS", "CP932"},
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
    // The detected name is not pinned down, as more than one set fits Hebrew: it only has to open
    // in iconv and lead to the right text. The assertion ends the test before an invalid converter
    // could be closed.
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << name;
    iconv_close(converter);
    EXPECT_EQ(convertToUTF8(kHebrew1255, ""), "שלום, מה שלומך היום? זוהי בדיקה של כתוביות בעברית.");
}

TEST(CharsetTest, AByteOrderMarkDecides) {
    // The mark wins over what follows, here windows-1251 bytes that are not valid UTF-8.
    EXPECT_EQ(detectCharset("\xEF\xBB\xBF" + kCyrillic1251), "UTF-8");
    // The length is passed because the text holds a zero byte, at which a plain literal would end:
    // four bytes are the mark and one letter.
    EXPECT_EQ(detectCharset(std::string("\xFF\xFE\x41\x00", 4)), "UTF-16LE");
    EXPECT_EQ(detectCharset(std::string("\xFE\xFF\x00\x41", 4)), "UTF-16BE");
    EXPECT_TRUE(startsWithByteOrderMark("\xFE\xFF"));
    EXPECT_FALSE(startsWithByteOrderMark(kCyrillic1251));
    // No mark here: valid UTF-8 is recognised by its bytes alone.
    EXPECT_EQ(detectCharset("Grüße aus Köln"), "UTF-8");
}

// Side files with a mark, in both UTF-16 orders and UTF-8, with CRLF or lone LF line ends: UTF-8
// without the mark and with the line ends as they were.
TEST(CharsetTest, TextWithAByteOrderMarkBecomesUTF8) {
    for (const char* ends : {"\r\n", "\n"}) {
        // The emoji lies outside the 16-bit range, so UTF-16 needs a surrogate pair for it and the
        // conversion has to join the two halves.
        const std::string text = std::string("1") + ends + "00:00:00,500 --> 00:00:02,000" + ends +
                                 "Über den Wolken, ещё раз – 希望 😀" + ends;
        for (const char* charset : {"UTF-16LE", "UTF-16BE", "UTF-8"}) {
            // Sets that name their byte order get no mark from iconv, so it is put in as a
            // character and encoded with the text: FF FE for UTF-16LE, FE FF for UTF-16BE, EF BB
            // BF for UTF-8.
            const std::string marked = convertFromUTF8ForTest("\uFEFF" + text, charset);
            EXPECT_EQ(byteOrderMarkedToUTF8(marked), text) << charset;
        }
    }
    // Text without a mark gives no value, while a mark with nothing after it gives an empty text.
    // Callers can tell the two apart.
    EXPECT_EQ(byteOrderMarkedToUTF8("1\n00:00:00,500 --> 00:00:02,000\nplain\n"), std::nullopt);
    EXPECT_EQ(byteOrderMarkedToUTF8("\xFF\xFE"), "");
}

// Short Turkish side files, in windows-1254 as Turkish Windows writes them. Their few letters
// outside ASCII (İ ş ğ ı) sit where windows-1250 keeps Ý ţ đ ý, which a Central European reading
// would show: "Ýstanbul".
TEST(CharsetTest, ShortTurkishIsNotReadAsCentralEuropean) {
    const char* const lines[] = {
        "1\r\n00:00:01,000 --> 00:00:03,000\r\nİstanbul\r\n",
        "1\n00:00:01,000 --> 00:00:03,000\nİstanbul'a hoş geldiniz!\n",
        "1\n00:00:01,000 --> 00:00:03,000\nİyi geceler, İstanbul.\n\n2\n00:00:04,000 --> "
        "00:00:05,000\nŞimdi İzmir'e gidiyoruz.\n",
        "1\n00:00:01,000 --> 00:00:03,000\nBu akşam İstanbul'da yağmur yağacak mı?\n",
        "1\n00:00:01,000 --> 00:00:03,000\nIşık söndü. Kapıyı kapat, lütfen.\n",
        "1\n00:00:01,000 --> 00:00:03,000\nTamam.\n\n2\n00:00:04,000 --> 00:00:05,000\nİSTANBUL - "
        "1453\n",
    };
    for (const char* line : lines) {
        // Each line makes the round trip from UTF-8 to windows-1254 and back by detection alone,
        // line ends included. The set that was detected is printed on failure.
        const std::string legacy = convertFromUTF8ForTest(line, "WINDOWS-1254");
        EXPECT_EQ(convertToUTF8(legacy, ""), line) << detectCharset(legacy);
    }
}

// The script's header, styles, timings and tags are English whatever the dialogue's language.
TEST(DialogueTextTest, KeepsOnlyWhatIsSpoken) {
    // Input is raw bytes, before any character set is known, so letters such as `\xdc` stand
    // alone. Markup goes but what merely resembles it stays: "2 < 3" keeps its sign. `\N` turns
    // into a space, while the bar in "Ten|twenty" is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"[Script Info]\r\nTitle: Episode 1\r\n\r\n[V4+ Styles]\r\n"
         "Style: Default,Arial,20,&H00FFFFFF,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1\r\n"
         "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
         "Effect, Text\r\n"
         "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an8}One, two\\Nthree\r\n"
         "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,not spoken\r\n",
         "One, two three\n"},
        {"1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>Hello</i> there\r\n\r\n"
         "2\r\n00:00:03,000 --> 00:00:04,000\r\n<font color=\"red\">Bye</font> 2 < 3\r\n",
         "Hello there\nBye 2 < 3\n"},
        {"{10}{20}Ten|{b}twenty\n", "Ten|twenty\n"},
        // WebVTT: the header, comments, styles, regions and cue identifiers are no dialogue.
        {"WEBVTT - \xdcbersetzung\n\nSTYLE\n::cue { color: yellow }\n\n"
         "NOTE Gepr\xfcft von Andr\xe9\nzweite Zeile\n\nREGION\nid:fred\n\n"
         "intro\n00:01.000 --> 00:02.000 line:0\n<v Anna>Hallo</v>\n\n"
         "00:03.000 --> 00:04.000\nZwei\nZeilen\n",
         "Hallo\nZwei\nZeilen\n"},
        {"\xEF\xBB\xBFWEBVTT\r\n\r\n1\r\n00:00:01.000 --> 00:00:02.000\r\nEins\r\n", "Eins\n"},
    };
    for (const auto& [file, expected] : cases) {
        EXPECT_EQ(dialogueText(file), expected) << file;
    }
    // Words of pure ASCII are dropped and the others joined by one space. Punctuation attached to
    // a word stays with it, and the line feed at the end does not.
    EXPECT_EQ(nonAsciiWords("Hello \xcf\xf0\xe8\xe2\xe5\xf2, world caf\xe9\n"),
              "\xcf\xf0\xe8\xe2\xe5\xf2, caf\xe9");
}

TEST(CharsetTest, TagTextIsKeptUnlessItIsLegacyBytesReadAsLatin1) {
    // FFmpeg's reading of the windows-1251 bytes of a title as Latin-1.
    const auto latin1 = [](const std::string& bytes) {
        std::string text;
        // Unsigned, because a signed char would make bytes from 0x80 up negative and send them
        // down the ASCII branch. 0xCF becomes 0xC3 0x8F, the two UTF-8 bytes of U+00CF.
        for (const unsigned char c : bytes) {
            text += c < 0x80 ? std::string(1, static_cast<char>(c))
                             : std::string{static_cast<char>(0xC0 | (c >> 6)),
                                           static_cast<char>(0x80 | (c & 0x3F))};
        }
        return text;
    };
    // The first eight tags are correct already and must come back untouched, also where their
    // accented letters would fit Latin-1. The last four are legacy bytes read as Latin-1 and must
    // be turned back into Cyrillic or Hebrew, even one as short as four letters.
    const std::pair<std::string, std::string> cases[] = {
        {"Über den Wolken", "Über den Wolken"},
        {"Die Ärzte", "Die Ärzte"},
        {"Café", "Café"},
        {"Ça plane pour moi", "Ça plane pour moi"},
        {"Mötley Crüe", "Mötley Crüe"},
        {"Plain ASCII", "Plain ASCII"},
        {"Звезда по имени Солнце", "Звезда по имени Солнце"},
        {"Ελένη & 希望", "Ελένη & 希望"},
        {latin1(kCyrillic1251), kCyrillicUtf8},
        {latin1("\xc7\xe2\xe5\xe7\xe4\xe0 \xef\xee \xe8\xec\xe5\xed\xe8 "
                "\xd1\xee\xeb\xed\xf6\xe5"),
         "Звезда по имени Солнце"},
        {latin1("\xca\xe8\xed\xee"), "Кино"},
        {latin1(kHebrew1255), "שלום, מה שלומך היום? זוהי בדיקה של כתוביות בעברית."},
    };
    for (const auto& [tag, expected] : cases) {
        EXPECT_EQ(tagTextToUTF8(tag), expected) << tag;
    }
}

}  // namespace
}  // namespace lorvane
