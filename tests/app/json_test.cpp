/*
 * Pins jsonString's quoting: outer quotes added, control characters escaped, slash and non-ASCII
 * UTF-8 left unchanged.
 */
#include "app/json.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

TEST(JsonTest, EscapesWhatJsonRequiresAndNothingElse) {
    EXPECT_EQ(jsonString("plain"), "\"plain\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString("line\nnext\ttab"), "\"line\\nnext\\ttab\"");
    // JSON has no short escape for this control character, hence four hex digits.
    EXPECT_EQ(jsonString(std::string("\x01", 1)), "\"\\u0001\"");
    EXPECT_EQ(jsonString("Привет / é"), "\"Привет / é\"");
}

}  // namespace
}  // namespace lorvane
