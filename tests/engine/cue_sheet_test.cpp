/*
 * Parses cue sheets into a sheet that holds files, which in turn hold tracks, and checks the
 * result field by field. Text is passed in directly, with either line ending and with or without
 * indentation; only the missing-file test goes through parseFile.
 */
#include "engine/cue_sheet.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

// TITLE and PERFORMER apply to the innermost thing open: the sheet before any FILE, the track
// after a TRACK. A title between FILE and TRACK is dropped and must not replace the sheet's.
TEST(CueSheetTest, ReadsSheetFilesAndTracks) {
    const auto sheet = CueSheet::parseText(
        "REM GENRE Rock\r\n"
        "PERFORMER \"The Band\"\r\n"
        "TITLE \"The Album\"\r\n"
        "FILE \"Album.wav\" WAVE\r\n"
        "  TITLE \"ignored: no track yet\"\r\n"
        "  TRACK 01 AUDIO\r\n"
        "    TITLE \"First\"\r\n"
        "    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n"
        "    TITLE \"Second \"quoted\" part\"\r\n"
        "    PERFORMER \"Guest\"\r\n"
        "    INDEX 00 03:28:00\r\n"
        "    INDEX 01 03:30:37\r\n"
        "FILE \"Bonus.wav\" WAVE\r\n"
        "  TRACK 03 AUDIO\r\n"
        "    INDEX 01 01:00:00\r\n"
        "    INDEX 01 01:02:00\r\n");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title, "The Album");
    EXPECT_EQ(sheet->performer, "The Band");
    ASSERT_EQ(sheet->files.size(), 2u);
    EXPECT_EQ(sheet->files[0].name, "Album.wav");
    ASSERT_EQ(sheet->files[0].tracks.size(), 2u);
    EXPECT_EQ(sheet->files[0].tracks[0].title, "First");
    EXPECT_EQ(sheet->files[0].tracks[0].start, 0);
    // Only the outer pair of quotes is removed.
    EXPECT_EQ(sheet->files[0].tracks[1].title, "Second \"quoted\" part");
    EXPECT_EQ(sheet->files[0].tracks[1].performer, "Guest");
    // Times are minutes, seconds and frames of 1/75 s: 3 * 60 + 30 + 37 / 75 = 210.493333. INDEX
    // 00, at 208 s, does not set the start.
    EXPECT_NEAR(sheet->files[0].tracks[1].start, 210.493333, 1e-6);
    // The last INDEX 01 wins.
    EXPECT_EQ(sheet->files[1].tracks[0].start, 62);
}

TEST(CueSheetTest, LegacyCharsetBecomesUtf8) {
    // Titles in windows-1251: "Песня о любви" and "Вторая песня про жизнь".
    const auto sheet = CueSheet::parseText(
        "TITLE \"\xcf\xe5\xf1\xed\xff \xee \xeb\xfe\xe1\xe2\xe8 \xe8 \xe6\xe8\xe7\xed\xe8\"\n"
        "FILE \"a.wav\" WAVE\n"
        "TRACK 01 AUDIO\n"
        "TITLE \"\xc2\xf2\xee\xf0\xe0\xff \xef\xe5\xf1\xed\xff \xef\xf0\xee "
        "\xe6\xe8\xe7\xed\xfc\"\n");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title, "Песня о любви и жизни");
    // at() throws if the file or track is absent, which fails the test instead of reading out of
    // range.
    EXPECT_EQ(sheet->files.at(0).tracks.at(0).title, "Вторая песня про жизнь");
}

TEST(CueSheetTest, MissingFileGivesNothing) {
    EXPECT_EQ(CueSheet::parseFile("/no/such/sheet.cue"), nullptr);
}

}  // namespace
}  // namespace lorvane
