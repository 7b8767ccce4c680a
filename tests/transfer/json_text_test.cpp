#include "transfer/json_text.h"

#include <limits>

#include <gtest/gtest.h>

namespace lorvane {
namespace {

TEST(JsonTextTest, EscapesWhatJsonRequiresAndNothingElse) {
    EXPECT_EQ(jsonString("plain"), "\"plain\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString("line\nnext\ttab"), "\"line\\nnext\\ttab\"");
    EXPECT_EQ(jsonString(std::string("\x01\x1f\x7f", 3)), "\"\\u0001\\u001f\\u007f\"");
    EXPECT_EQ(jsonString(std::string("a\0b", 3)), "\"a\\u0000b\"");
    EXPECT_EQ(jsonString("Привет / é"), "\"Привет / é\"");
}

TEST(JsonTextTest, BytesThatAreNotUtf8TakeTheListingsForm) {
    // Latin-1 "café", a lone continuation byte, a truncated sequence, an overlong slash.
    EXPECT_EQ(jsonString("caf\xE9.mp3"), "\"café.mp3\"");
    EXPECT_EQ(jsonString("\x80"), "\"\xC2\x80\"");
    EXPECT_EQ(jsonString("a\xE2\x82"), "\"a\xC3\xA2\xC2\x82\"");
    EXPECT_EQ(jsonString("\xC0\xAF"), "\"\xC3\x80\xC2\xAF\"");
}

TEST(JsonTextTest, NumbersReadBackAndNonFiniteOnesAreNull) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c : {Case{0, "0"}, Case{3, "3"}, Case{-0.25, "-0.25"}, Case{0.1, "0.1"},
                          Case{123456.789012345, "123456.789012345"}, Case{1e300, "1e+300"},
                          Case{std::numeric_limits<double>::quiet_NaN(), "null"},
                          Case{std::numeric_limits<double>::infinity(), "null"},
                          Case{-std::numeric_limits<double>::infinity(), "null"}}) {
        EXPECT_EQ(jsonNumber(c.value), c.text) << c.value;
    }
}

TEST(JsonTextTest, ObjectsAndArraysNest) {
    JsonWriter list = JsonWriter::array();
    list.append(1).append("two").append(std::numeric_limits<double>::quiet_NaN());
    const std::optional<std::string> none;
    EXPECT_EQ(JsonWriter::object()
                  .add("name", std::string("x\xFF"))
                  .add("title", none)
                  .add("ok", true)
                  .add("count", 42u)
                  .add("items", list)
                  .add("empty", JsonWriter::object())
                  .str(),
              "{\"name\":\"x\xC3\xBF\",\"title\":null,\"ok\":true,\"count\":42,"
              "\"items\":[1,\"two\",null],\"empty\":{}}");
}

}  // namespace
}  // namespace lorvane
