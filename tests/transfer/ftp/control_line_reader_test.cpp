// Command lines out of control connection bytes.
#include <gtest/gtest.h>

#include "transfer/ftp/control_line_reader.h"

namespace lorvane::ftp {
namespace {

using namespace std::string_literals;

std::vector<std::string> linesOf(const std::vector<std::string>& pieces) {
    ControlLineReader reader;
    for (const auto& piece : pieces) {
        reader.feed(piece);
    }
    std::vector<std::string> lines;
    while (auto line = reader.takeLine()) {
        lines.push_back(*line);
    }
    return lines;
}

TEST(ControlLineReaderTest, SplitsLinesAndDropsTelnetCommands) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {{"NOOP\r\n"}, {"NOOP"}},
        {{"NO", "OP\r", "\nSYST\n"}, {"NOOP", "SYST"}},
        {{"RETR a b \r\n"}, {"RETR a b "}},
        {{"RETR partial"}, {}},
        {{"\r\n"}, {""}},
        // Interrupt process and the synch signal before ABOR.
        {{"\xff\xf4\xff\xf2"
          "ABOR\r\n"},
         {"ABOR"}},
        {{"\xff", "\xf4\xff", "\xf2", "ABOR\r\n"}, {"ABOR"}},
        // Option negotiation and sub-negotiation leave nothing behind.
        {{"\xff\xfb\x01\xff\xfd\x03NOOP\r\n"}, {"NOOP"}},
        {{"\xff\xfa\x18\x01\xff\xff\xff\xf0NOOP\r\n"}, {"NOOP"}},
        // A doubled IAC is one 0xFF byte of a name.
        {{"STOR a\xff\xff.txt\r\n"}, {"STOR a\xff.txt"}},
        // Other bytes stay as they are: UTF-8, NUL and CR inside a line.
        {{"STOR Füße.mp3\r\n"}, {"STOR Füße.mp3"}},
        {{"STOR a\0b\r\n"s}, {"STOR a\0b"s}},
        {{"STOR a\rb\r\n"}, {"STOR a\rb"}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(linesOf(test.pieces), test.lines) << test.pieces.front();
    }
}

TEST(ControlLineReaderTest, LinesOverTheLimitOverflow) {
    for (const auto& [length, overflows] :
         std::vector<std::pair<size_t, bool>>{{4096, false}, {4097, true}, {100000, true}}) {
        ControlLineReader reader;
        reader.feed(std::string(length, 'a'));
        reader.feed("\r\nNOOP\r\n");
        EXPECT_EQ(reader.overflowed(), overflows) << length;
        EXPECT_EQ(reader.hasLine(), !overflows) << length;
    }
    // Without an end of line, the bytes alone overflow.
    ControlLineReader reader;
    reader.feed(std::string(5000, 'a'));
    EXPECT_TRUE(reader.overflowed());
}

TEST(ControlLineReaderTest, TakesAVerbOutOfTurn) {
    ControlLineReader reader;
    reader.feed("NOOP\r\nstat\r\nABOR\r\nQUIT\r\n");
    EXPECT_EQ(reader.takeVerb("ABOR"), "ABOR");
    EXPECT_EQ(reader.takeVerb("STAT"), "stat");
    EXPECT_EQ(reader.takeVerb("ABOR"), std::nullopt);
    EXPECT_EQ(reader.takeLine(), "NOOP");
    EXPECT_EQ(reader.takeLine(), "QUIT");
    EXPECT_EQ(ControlLineReader::verbOf("retr a b"), "RETR");
}

}  // namespace
}  // namespace lorvane::ftp
