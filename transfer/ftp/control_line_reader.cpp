/*
 * Turns raw control bytes into command lines that can be taken in order or picked out by verb.
 * Each byte goes through a small Telnet state machine, and those that prove to be data are
 * gathered into a partial line, which joins the queue at its LF. Both the state and the partial
 * line last between calls, so a sequence or a line may be split anywhere across reads. Overflow is
 * final: it stops further input, but lines already queued can still be taken.
 */
#include "transfer/ftp/control_line_reader.h"

namespace lorvane::ftp {

namespace {

// Telnet codes. The four from kWill to kDont are each followed by one option byte, which has to be
// dropped as well.
constexpr unsigned char kIac = 255;
constexpr unsigned char kSubnegotiationBegin = 250;
constexpr unsigned char kSubnegotiationEnd = 240;
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;

}  // namespace

void ControlLineReader::feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (overflowed_) {
            return;
        }
        const auto byte = static_cast<unsigned char>(c);
        switch (telnet_) {
            // The bytes 255 244 255 242 in front of "ABOR" go Command, Data, Command, Data and
            // leave nothing in the line, so the verb arrives whole.
            case Telnet::Data:
                if (byte == kIac) {
                    telnet_ = Telnet::Command;
                } else {
                    append(c);
                }
                break;
            case Telnet::Command:
                if (byte == kIac) {
                    telnet_ = Telnet::Data;
                    append(c);  // an escaped 0xFF is data
                } else if (byte >= kWill && byte <= kDont) {
                    telnet_ = Telnet::Option;
                } else if (byte == kSubnegotiationBegin) {
                    telnet_ = Telnet::Subnegotiation;
                } else {
                    telnet_ = Telnet::Data;  // IP, DM, AYT and the like carry nothing for us
                }
                break;
            case Telnet::Option:
                telnet_ = Telnet::Data;
                break;
            case Telnet::Subnegotiation:
                if (byte == kIac) {
                    telnet_ = Telnet::SubnegotiationCommand;
                }
                break;
            case Telnet::SubnegotiationCommand:
                // Only the end code after IAC closes a subnegotiation; any other byte, a doubled
                // IAC included, leads back into it.
                telnet_ = byte == kSubnegotiationEnd ? Telnet::Data : Telnet::Subnegotiation;
                break;
        }
    }
}

void ControlLineReader::append(char byte) {
    if (byte == '\n') {
        if (!partial_.empty() && partial_.back() == '\r') {
            partial_.pop_back();
        }
        // A line of 4096 bytes plus CR holds 4097 until the CR is dropped, and passes. With 4097
        // bytes and no CR it is too long, which shows only here.
        if (partial_.size() > kMaxLine) {
            overflowed_ = true;
            return;
        }
        lines_.push_back(std::move(partial_));
        // A moved-from string has no promised content, so it is cleared before the next line. An
        // empty line is queued like the others.
        partial_.clear();
        return;
    }
    // Room for the limit and a CR; anything longer can no longer become a line.
    if (partial_.size() > kMaxLine) {
        overflowed_ = true;
        return;
    }
    partial_.push_back(byte);
}

std::optional<std::string> ControlLineReader::takeLine() {
    if (lines_.empty()) {
        return std::nullopt;
    }
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

std::optional<std::string> ControlLineReader::takeVerb(std::string_view verb) {
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if (verbOf(*it) == verb) {
            std::string line = std::move(*it);
            lines_.erase(it);
            return line;
        }
    }
    return std::nullopt;
}

std::string ControlLineReader::verbOf(std::string_view line) {
    // Without a space find returns npos and the whole line is the verb. Only ASCII letters are
    // changed, whatever the locale: "stat notes" gives "STAT".
    std::string verb(line.substr(0, line.find(' ')));
    for (char& c : verb) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return verb;
}

}  // namespace lorvane::ftp
