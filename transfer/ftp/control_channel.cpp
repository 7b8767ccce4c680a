/*
 * Carries one client's commands and replies, and keeps listening to the client while a data
 * connection is waited for. Bytes from the socket pass through the line reader; nextLine takes its
 * lines in order, while waitFor polls the control socket beside a data socket and takes only STAT
 * and ABOR out of turn. Both loops look at what is already buffered before they poll. A lost
 * connection is remembered in closed_, which later sends and waits check.
 */
#include "transfer/ftp/control_channel.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace lorvane::ftp {

namespace {

// The added millisecond makes up for the cast rounding down: with 2.4 ms left poll gets 3, not 2,
// and does not wake just short of the deadline. The lower bound matters because poll takes a
// negative time as no limit.
int millisecondsUntil(ControlChannel::Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - ControlChannel::Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 1'000'000'000));
}

}  // namespace

ControlChannel::ControlChannel(Poco::Net::StreamSocket socket)
    : socket_(std::move(socket)),
      fd_(socket_.impl()->sockfd()),
      peer_(socket_.peerAddress()),
      local_(socket_.address()) {
    // The urgent byte of an IAC IP IAC DM before ABOR must arrive in line, or the Telnet
    // sequence would swallow the first letter of the command.
    socket_.setOOBInline(true);
    socket_.setNoDelay(true);
}

ControlChannel::~ControlChannel() = default;

ControlChannel::Status ControlChannel::nextLine(std::string& line, std::chrono::seconds idle) {
    const auto deadline = Clock::now() + idle;
    while (true) {
        // Complete lines come first, so commands that arrived before the client hung up are still
        // handed out.
        if (auto next = reader_.takeLine()) {
            line = std::move(*next);
            return Status::Line;
        }
        if (reader_.overflowed()) {
            return Status::TooLong;
        }
        if (closed_) {
            return Status::Closed;
        }
        pollfd watch{fd_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno != EINTR) {
            return Status::Closed;
        }
        // The deadline is fixed at entry, so a client that sends single bytes without ending a
        // line cannot stretch its idle time.
        if (ready == 0 && Clock::now() >= deadline) {
            return Status::TimedOut;
        }
        if (ready > 0 && !readAvailable()) {
            closed_ = true;
        }
    }
}

void ControlChannel::reply(int code, std::string_view text) {
    send(std::to_string(code) + " " + std::string(text) + "\r\n");
}

void ControlChannel::send(std::string_view text) {
    while (!text.empty() && !closed_) {
        // A send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a vanished
        // client into an error instead of a SIGPIPE; closed_ then makes later replies do nothing.
        const ssize_t sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            closed_ = true;
            return;
        }
        text.remove_prefix(static_cast<size_t>(sent));
    }
}

ControlChannel::Wake ControlChannel::waitFor(int fd, short events, Clock::time_point deadline,
                                             const std::function<std::string()>& status) {
    while (true) {
        // Checked before the poll, because an ABOR may have been read together with an earlier
        // command.
        if (urgentAbort(status)) {
            return Wake::Abort;
        }
        if (closed_ || reader_.overflowed()) {
            return Wake::Closed;
        }
        pollfd watch[2] = {{fd, events, 0}, {fd_, POLLIN, 0}};
        const int ready = ::poll(watch, 2, millisecondsUntil(deadline));
        if (ready < 0 && errno != EINTR) {
            return Wake::Closed;
        }
        // The control socket is read even when `fd` is ready too, so an ABOR that came at the same
        // time is found by the next wait. After an interrupted poll both revents are still 0 and
        // the loop goes round.
        if (watch[1].revents != 0 && !readAvailable()) {
            closed_ = true;
        }
        if (watch[0].revents != 0) {
            return Wake::Ready;
        }
        if (ready == 0 && Clock::now() >= deadline) {
            return Wake::TimedOut;
        }
    }
}

bool ControlChannel::urgentAbort(const std::function<std::string()>& status) {
    while (reader_.takeVerb("STAT")) {
        reply(213, status ? status() : "Status: transfer in progress");
    }
    return reader_.takeVerb("ABOR").has_value();
}

bool ControlChannel::readAvailable() {
    char buffer[4096];
    while (true) {
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            reader_.feed(std::string_view(buffer, static_cast<size_t>(got)));
            // A short read means the socket is empty for now; an end of stream behind it shows at
            // the next poll.
            if (static_cast<size_t>(got) < sizeof buffer) {
                return true;
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Shutting down without closing keeps the descriptor valid for the session's thread, whose poll
// wakes and whose recv then reports the end. closed_ is left for that thread to set.
void ControlChannel::interrupt() {
    ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace lorvane::ftp
