#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lorvane {

// Splits a multipart/form-data body into its parts as the body arrives, in large blocks: the
// caller reads straight into `space()` and hands the count to `scan`. Delimiters are found with
// memmem over whole blocks; part bodies come out in runs as long as the block, minus the few
// bytes at its end that may start a delimiter (kept for the next block). Memory stays at one
// block however long the body is.
class MultipartScanner {
  public:
    // The head of a part (its header lines, each ending in CRLF; empty for none).
    using PartHandler = std::function<void(std::string_view head)>;
    // The next bytes of the current part's body.
    using DataHandler = std::function<void(const char* data, std::size_t size)>;

    static constexpr std::size_t kBlockSize = 512 * 1024;
    static constexpr std::size_t kMaxHeadSize = 16 * 1024;

    MultipartScanner(std::string_view boundary, PartHandler onPart, DataHandler onData);

    // Where the next bytes of the body go, and how many fit there (at least one block).
    char* space() { return buffer_.data() + filled_; }
    std::size_t spaceSize() const { return buffer_.size() - filled_; }
    // `count` more bytes were placed at `space()`.
    void scan(std::size_t count);
    // Copies `bytes` in and scans them, in pieces as large as fit.
    void feed(std::string_view bytes);

    // The closing delimiter has arrived: the body is complete (what follows it is ignored).
    bool finished() const { return state_ == State::done; }
    // The body can no longer be a valid one (a part head too long, garbage after a delimiter).
    bool failed() const { return state_ == State::failed; }

  private:
    enum class State { preamble, afterDelimiter, head, data, done, failed };

    // Consumes what can be decided in buffer_[position, filled_); returns the new position.
    std::size_t advance(std::size_t position);

    const std::string delimiter_;  // CRLF "--" boundary
    const PartHandler onPart_;
    const DataHandler onData_;
    std::vector<char> buffer_;
    std::size_t filled_ = 0;
    State state_ = State::preamble;
};

}  // namespace lorvane
