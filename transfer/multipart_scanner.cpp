/*
 * Runs a state machine over a single buffer. Each scan lets advance consume from the front as far
 * as it can decide, then moves the undecided tail to the front so that the next bytes join it.
 * After the preamble the states cycle through afterDelimiter, head and data until the closing
 * delimiter or an error. The views and pointers given to the handlers point into the buffer, so
 * they hold only during the call.
 */
#include "transfer/multipart_scanner.h"

#include <algorithm>
#include <cstring>

namespace lorvane {

namespace {

// Blanks a sender may put between a delimiter and its line break.
constexpr std::size_t kMaxPadding = 64;

}  // namespace

// The tail left by a scan is at most an unfinished head of kMaxHeadSize bytes or a delimiter less
// one byte, so a full block still fits behind it. The buffer's size reads delimiter_, which must
// therefore stay declared before buffer_.
MultipartScanner::MultipartScanner(std::string_view boundary, PartHandler onPart,
                                   DataHandler onData)
    : delimiter_("\r\n--" + std::string(boundary)),
      onPart_(std::move(onPart)),
      onData_(std::move(onData)),
      buffer_(kBlockSize + kMaxHeadSize + delimiter_.size()) {
    // The first delimiter usually opens the body, without the line break that precedes every
    // other one: scan as if the body began with that line break.
    buffer_[0] = '\r';
    buffer_[1] = '\n';
    filled_ = 2;
}

// The count must not exceed spaceSize(). The tail may overlap its new place, hence memmove.
void MultipartScanner::scan(std::size_t count) {
    filled_ += count;
    const std::size_t settled = advance(0);
    std::memmove(buffer_.data(), buffer_.data() + settled, filled_ - settled);
    filled_ -= settled;
}

void MultipartScanner::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t count = std::min(spaceSize(), bytes.size());
        std::memcpy(space(), bytes.data(), count);
        scan(count);
        bytes.remove_prefix(count);
    }
}

std::size_t MultipartScanner::advance(std::size_t at) {
    const char* const base = buffer_.data();
    while (true) {
        const std::size_t left = filled_ - at;
        switch (state_) {
            case State::preamble:
            case State::data: {
                const void* found = memmem(base + at, left, delimiter_.data(), delimiter_.size());
                if (found == nullptr) {
                    // Only the last bytes can still begin a delimiter that ends in the next block.
                    const std::size_t settled = left - std::min(left, delimiter_.size() - 1);
                    // For the boundary "abc" the delimiter has 7 bytes, so 6 are held back: of 100
                    // bytes, 94 are delivered. Preamble bytes are consumed without a call.
                    if (state_ == State::data && settled > 0) {
                        onData_(base + at, settled);
                    }
                    return at + settled;
                }
                const auto match = static_cast<std::size_t>(static_cast<const char*>(found) - base);
                if (state_ == State::data && match > at) {
                    onData_(base + at, match - at);
                }
                at = match + delimiter_.size();
                state_ = State::afterDelimiter;
                break;
            }
            case State::afterDelimiter: {
                // Two bytes are needed to tell a closing "--" from a line break, so a lone one
                // waits for more.
                if (left < 2) {
                    return at;
                }
                if (base[at] == '-' && base[at + 1] == '-') {
                    state_ = State::done;
                    return filled_;
                }
                std::size_t end = at;
                while (end < filled_ && (base[end] == ' ' || base[end] == '\t')) {
                    ++end;
                }
                // 64 blanks pass and 65 fail. Without a limit, a long run of blanks would be
                // carried from scan to scan until it filled the buffer.
                if (end - at > kMaxPadding) {
                    state_ = State::failed;
                    return filled_;
                }
                // The line break may be split between blocks. Returning the old position keeps the
                // blanks, which are then counted again from the start.
                if (filled_ - end < 2) {
                    return at;
                }
                if (base[end] != '\r' || base[end + 1] != '\n') {
                    state_ = State::failed;
                    return filled_;
                }
                // The line break stays: a part without head lines is this CRLF and one more.
                at = end;
                state_ = State::head;
                break;
            }
            case State::head: {
                const void* found = memmem(base + at, left, "\r\n\r\n", 4);
                if (found == nullptr) {
                    if (left > kMaxHeadSize) {
                        state_ = State::failed;
                        return filled_;
                    }
                    return at;
                }
                const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - base);
                // The view skips the delimiter's own CRLF and includes the one ending the last
                // header line. For "\r\nA: b\r\n\r\n" at 0, the match is at 6, the view is the 6
                // bytes "A: b\r\n" from 2, and the body starts at 10.
                onPart_(end == at ? std::string_view() : std::string_view(base + at + 2, end - at));
                at = end + 4;
                state_ = State::data;
                break;
            }
            case State::done:
            case State::failed:
                return filled_;
        }
    }
}

}  // namespace lorvane
