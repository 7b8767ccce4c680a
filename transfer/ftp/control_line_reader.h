#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace lorvane::ftp {

// Splits the bytes of a control connection into command lines: Telnet commands are dropped
// (IAC IAC stands for one 0xFF byte), a line ends at LF with an optional CR before it, and the
// bytes in between are kept as they are (names are raw bytes). A line longer than the limit
// marks the reader overflowed; nothing after it is read.
class ControlLineReader {
  public:
    static constexpr size_t kMaxLine = 4096;

    void feed(std::string_view bytes);

    bool hasLine() const { return !lines_.empty(); }
    // The oldest complete line.
    std::optional<std::string> takeLine();
    // The oldest complete line whose verb is `verb` (which must be upper case), taken out of
    // turn; the lines around it keep their order.
    std::optional<std::string> takeVerb(std::string_view verb);
    bool overflowed() const { return overflowed_; }

    // The command word of a line, upper-cased.
    static std::string verbOf(std::string_view line);

  private:
    enum class Telnet { Data, Command, Option, Subnegotiation, SubnegotiationCommand };

    void append(char byte);

    std::deque<std::string> lines_;
    std::string partial_;
    Telnet telnet_ = Telnet::Data;
    bool overflowed_ = false;
};

}  // namespace lorvane::ftp
