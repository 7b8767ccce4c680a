/*
 * Checks how a dialogue line is split into named fields and text, both for event lines as a script
 * holds them and for the shorter lines a decoder hands out. The field order comes from the header
 * given to create(), which yields null when that header cannot serve.
 */
#include "text/ass_parser.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

// Ten event fields with Text last, so the text begins after the ninth comma and later commas
// belong to it.
const char* kHeader =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize\nStyle: Default,Arial,16\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

TEST(ASSParserTest, SplitsDecoderLinesKeepingCommasInTheText) {
    const auto parser = ASSParser::create(kHeader);
    ASSERT_NE(parser, nullptr);
    // A decoder line has nine fields: a read order comes first, and Start and End are absent.
    // Style is thus third here, but fourth in an event line.
    const auto dialogue = parser->splitDialogue("0,0,Default,,0,0,0,,Hello, {\\i1}world\\N!");
    ASSERT_TRUE(dialogue);
    EXPECT_EQ(dialogue->text, "Hello, {\\i1}world\\N!");
    EXPECT_EQ(dialogue->fields.at("Style"), "Default");
}

TEST(ASSParserTest, SplitsEventLinesByTheHeaderFormat) {
    const auto parser = ASSParser::create(kHeader);
    const auto dialogue =
        parser->splitDialogue("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi, there");
    ASSERT_TRUE(dialogue);
    EXPECT_EQ(dialogue->text, "Hi, there");
    EXPECT_EQ(dialogue->fields.at("Start"), "0:00:01.00");
}

TEST(ASSParserTest, MissingHeaderUsesTheStandardFormat) {
    EXPECT_NE(ASSParser::create(""), nullptr);
}

TEST(ASSParserTest, RejectsAHeaderWhoseEventsHaveNoText) {
    EXPECT_EQ(ASSParser::create("[Events]\nFormat: Layer, Start, End\n"), nullptr);
}

TEST(ASSParserTest, LinesWithTooFewFieldsCannotBeSplit) {
    const auto parser = ASSParser::create(kHeader);
    EXPECT_FALSE(parser->splitDialogue("0,0,Default"));
    // Without a comma there is only one field, which is not taken as text.
    EXPECT_FALSE(parser->splitDialogue("just text"));
}

}  // namespace
}  // namespace lorvane
