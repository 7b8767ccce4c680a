/*
 * Moves one file over an open data connection in either direction, as it is or with ASCII line
 * ends converted. The send and receive loops work without blocking and go through wait whenever
 * the socket has nothing to give or no room, and from time to time in between, since that is where
 * ABOR, STAT and a lost client are noticed. bytes_ feeds the STAT reply. When a file operation
 * fails, error_ keeps its errno beside the LocalError outcome.
 */
#include "transfer/ftp/data_transfer.h"

#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace lorvane::ftp {

namespace {

constexpr size_t kBlock = 256 * 1024;  // ASCII conversion
// Binary transfers move as much as the socket takes per call, and look at the control
// connection (ABOR, STAT) whenever the socket is full, or after this much without a pause.
constexpr size_t kSendChunk = 64u << 20;
// One read takes at most 1 MiB, so on a steady upload the control connection is looked at about
// once in 16 reads.
constexpr size_t kReceiveBlock = 1u << 20;
constexpr uint64_t kCheckEvery = 16u << 20;
// A binary upload's data socket is ready only with this much to read (or at its end), so that a
// fast client does not wake the session for every segment.
constexpr int kReceiveLowMark = 256 * 1024;

}  // namespace

DataTransfer::DataTransfer(ControlChannel& control, Poco::Net::StreamSocket& data,
                           std::chrono::seconds stall)
    : control_(control), fd_(data.impl()->sockfd()), stall_(stall) {}

// Complete means here that the socket is ready and the caller may go on, not that the transfer is
// done. The time limit starts anew with each call, so it bounds one pause and not the whole
// transfer.
DataTransfer::Outcome DataTransfer::wait(short events) {
    const auto status = [this] {
        return "Status: " + std::to_string(bytes_) + " bytes transferred";
    };
    switch (control_.waitFor(fd_, events, ControlChannel::Clock::now() + stall_, status)) {
        case ControlChannel::Wake::Ready:
            return Outcome::Complete;
        case ControlChannel::Wake::Abort:
            return Outcome::Aborted;
        case ControlChannel::Wake::TimedOut:
            return Outcome::Stalled;
        case ControlChannel::Wake::Closed:
            break;
    }
    return Outcome::ControlClosed;
}

DataTransfer::Outcome DataTransfer::sendFile(int file, uint64_t offset, bool ascii) {
    if (ascii) {
        return sendAsciiFile(file, offset);
    }
    off_t position = static_cast<off_t>(offset);
    uint64_t unchecked = kCheckEvery;  // the first send waits for the connection
    while (true) {
        // A single send of 20 MiB already exceeds the 16 MiB limit, so the next pass looks at the
        // control connection first.
        if (unchecked >= kCheckEvery) {
            if (const auto waited = wait(POLLOUT); waited != Outcome::Complete) {
                return waited;
            }
            unchecked = 0;
        }
        // sendfile moves `position` forward itself and leaves the file's own offset alone, so
        // after a partial send the loop simply calls again. A result of 0 is the end of the file.
        const ssize_t sent = ::sendfile(fd_, file, &position, kSendChunk);
        if (sent > 0) {
            bytes_ += static_cast<uint64_t>(sent);
            unchecked += static_cast<uint64_t>(sent);
        } else if (sent == 0) {
            return Outcome::Complete;
        } else if (errno == EAGAIN) {
            // The socket is full: raising the count to the limit sends the next pass into wait
            // instead of spinning.
            unchecked = kCheckEvery;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EPIPE || errno == ECONNRESET) {
            return Outcome::ConnectionLost;
        } else {
            error_ = errno;
            return Outcome::LocalError;
        }
    }
}

DataTransfer::Outcome DataTransfer::sendAsciiFile(int file, uint64_t offset) {
    buffer_.resize(kBlock);
    auto position = static_cast<off_t>(offset);
    std::string converted;
    while (true) {
        // The position counts bytes of the file, before conversion, and so does the starting
        // offset.
        const ssize_t got = ::pread(file, buffer_.data(), buffer_.size(), position);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error_ = errno;
            return Outcome::LocalError;
        }
        if (got == 0) {
            return Outcome::Complete;
        }
        position += got;
        converted.clear();
        for (ssize_t i = 0; i < got; ++i) {
            // Each LF gets a CR in front, so the block can grow: "a", LF, "b" is 3 bytes in the
            // file and 4 on the wire.
            if (buffer_[static_cast<size_t>(i)] == '\n') {
                converted += '\r';
            }
            converted += buffer_[static_cast<size_t>(i)];
        }
        const uint64_t before = bytes_;
        if (const auto sent = sendText(converted); sent != Outcome::Complete) {
            return sent;
        }
        // sendText has added the converted size, 4 in that example, so the count is set back to 3
        // once the block is out.
        bytes_ = before + static_cast<uint64_t>(got);  // counted in the file's bytes
    }
}

// Writes all of the block or fails, going on after partial and interrupted writes. The count grows
// with what reached the file, so for an ASCII upload it is the size after conversion. A size of 0
// is fine and writes nothing.
DataTransfer::Outcome DataTransfer::write(int file, const char* bytes, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t put = ::write(file, bytes + written, size - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = errno;
            return Outcome::LocalError;
        }
        written += static_cast<size_t>(put);
        bytes_ += static_cast<uint64_t>(put);
    }
    return Outcome::Complete;
}

DataTransfer::Outcome DataTransfer::sendText(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // Waiting before each send, not only when the socket is full, gives ABOR and STAT a chance
        // at least once per block.
        if (const auto waited = wait(POLLOUT); waited != Outcome::Complete) {
            return waited;
        }
        const ssize_t sent =
            ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            bytes_ += static_cast<uint64_t>(sent);
        } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            return Outcome::ConnectionLost;
        }
    }
    return Outcome::Complete;
}

// Writes what the socket holds right now, without waiting. Complete says only that no write
// failed; the caller keeps its own reason for having stopped.
DataTransfer::Outcome DataTransfer::drainInto(int file) {
    while (true) {
        const ssize_t got = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return Outcome::Complete;
        }
        if (const auto written = write(file, buffer_.data(), static_cast<size_t>(got));
            written != Outcome::Complete) {
            return written;
        }
    }
}

DataTransfer::Outcome DataTransfer::receiveFile(int file, bool ascii) {
    buffer_.resize(ascii ? kBlock : kReceiveBlock);
    bool carriageReturn = false;  // ASCII: the last block ended in CR, which may start a CRLF
    std::string converted;
    // For binary only: an ASCII wait ends at the first byte that arrives, so nothing can lie
    // unread below a mark when it times out.
    if (!ascii) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &kReceiveLowMark, sizeof kReceiveLowMark);
    }
    uint64_t unchecked = kCheckEvery;  // the first read waits for the connection
    while (true) {
        if (unchecked >= kCheckEvery) {
            if (const auto waited = wait(POLLIN); waited != Outcome::Complete) {
                if (ascii) {
                    return waited;
                }
                // What arrived below the low mark stays written too, and a client that sent
                // less than the mark in the stall time is slow, not stalled.
                const uint64_t before = bytes_;
                if (const auto drained = drainInto(file); drained != Outcome::Complete) {
                    return drained;
                }
                if (waited == Outcome::Stalled && bytes_ > before) {
                    // The count is still at the limit, so the next pass waits again with a full
                    // stall time.
                    continue;
                }
                return waited;
            }
            unchecked = 0;
        }
        const ssize_t got = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (got == 0) {
            // A CR held back at the very end has no LF to join, so it belongs to the file and is
            // written now. In binary mode the flag is never set.
            return carriageReturn ? write(file, "\r", 1) : Outcome::Complete;
        }
        if (got < 0) {
            if (errno == EAGAIN) {
                unchecked = kCheckEvery;
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            return Outcome::ConnectionLost;
        }
        unchecked += static_cast<uint64_t>(got);
        if (!ascii) {
            if (const auto written = write(file, buffer_.data(), static_cast<size_t>(got));
                written != Outcome::Complete) {
                return written;
            }
            continue;
        }
        converted.clear();
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer_[static_cast<size_t>(i)];
            // A CR is held back until the next byte shows what it was. "a", CR, LF, "b" becomes
            // "a", LF, "b", while CR, CR, LF gives CR, LF: the second CR releases the first. As
            // the flag outlives the block, a CRLF split between two reads is joined too.
            if (carriageReturn && c != '\n') {
                converted += '\r';
            }
            carriageReturn = c == '\r';
            if (!carriageReturn) {
                converted += c;
            }
        }
        // A block that held just one CR leaves nothing to write yet; the empty write succeeds and
        // the loop reads on.
        if (const auto written = write(file, converted.data(), converted.size());
            written != Outcome::Complete) {
            return written;
        }
    }
}

}  // namespace lorvane::ftp
