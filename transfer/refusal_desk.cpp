/*
 * Runs a poll loop on its own thread over sockets handed in by other threads. A socket passes from
 * take through arrived_, under the mutex, to visitors_, which the loop uses without a lock. A byte
 * in the pipe wakes the loop for new sockets and for stopping. Each visitor goes through two
 * waits, first for its head and then for draining, and `until` holds the end of the current one.
 */
#include "transfer/refusal_desk.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace lorvane {

RefusalDesk::RefusalDesk(std::string answer, std::chrono::milliseconds headWait,
                         std::chrono::milliseconds drainWait, std::size_t capacity)
    : answer_(std::move(answer)), headWait_(headWait), drainWait_(drainWait), capacity_(capacity) {
    // Non-blocking ends let the loop read the pipe until it is empty and keep take from blocking
    // on a full one. A byte lost that way does no harm, as the unread ones already wake poll.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make the refusal desk's wake-up pipe");
    }
    thread_ = std::thread([this] { run(); });
}

RefusalDesk::~RefusalDesk() {
    {
        // The flag is set before the wake-up byte, so the woken thread sees it. Only after the
        // join can the sockets and the pipe be closed without the thread still using them.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const char stop = 0;
    (void)::write(wake_[1], &stop, 1);
    thread_.join();
    for (const int socket : arrived_) {
        ::close(socket);
    }
    for (const auto& visitor : visitors_) {
        ::close(visitor.socket);
    }
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void RefusalDesk::take(int socket) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_ && arrived_.size() < capacity_) {
            arrived_.push_back(socket);
            // From here the desk owns the socket; -1 keeps the code below from closing it.
            socket = -1;
        }
    }
    if (socket >= 0) {
        ::close(socket);
        return;
    }
    const char wake = 0;
    (void)::write(wake_[1], &wake, 1);
}

void RefusalDesk::answer(Visitor& visitor, Clock::time_point now) {
    // A full server's answer is small: it fits in the socket's buffer, and a client that reads
    // nothing gets what fits.
    (void)::send(visitor.socket, answer_.data(), answer_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(visitor.socket, SHUT_WR);
    // The sending side is now shut but the receiving side stays open, and the second wait begins.
    visitor.answered = true;
    visitor.until = now + drainWait_;
}

bool RefusalDesk::serve(Visitor& visitor, bool readable, Clock::time_point now) {
    if (readable) {
        char block[16384];
        const auto count = ::recv(visitor.socket, block, sizeof block, MSG_DONTWAIT);
        // Zero means that the client closed its side. EAGAIN and EINTR only mean that there is
        // nothing to read now, so the visitor stays.
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            if (!visitor.answered) {
                answer(visitor, now);  // a client that closed its side may still read
            }
            ::close(visitor.socket);
            return false;
        }
        if (count > 0 && !visitor.answered) {
            visitor.tail.append(block, static_cast<std::size_t>(count));
            if (visitor.tail.find("\r\n\r\n") != std::string::npos) {
                answer(visitor, now);
            } else if (visitor.tail.size() > 3) {
                // The blank line may be split between reads, for example "\r\n\r" and then "\n".
                // Its first three bytes are all that must be kept, which also bounds the memory
                // per visitor.
                visitor.tail.erase(0, visitor.tail.size() - 3);
            }
        }
    }
    // The deadline is checked after reading too, so a client that keeps sending cannot extend its
    // wait. The first expiry sends the answer, the second closes.
    if (now >= visitor.until) {
        if (visitor.answered) {
            ::close(visitor.socket);
            return false;
        }
        answer(visitor, now);
    }
    return true;
}

void RefusalDesk::run() {
    std::vector<pollfd> watched;
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            const auto now = Clock::now();
            for (const int socket : arrived_) {
                visitors_.push_back({socket, now + headWait_, false, {}});
            }
            arrived_.clear();
        }
        // Slot 0 is the pipe and visitor i sits in slot i + 1. The serving loop below relies on
        // this, so visitors_ must not change in between.
        watched.assign(1, {wake_[0], POLLIN, 0});
        auto next = Clock::time_point::max();
        for (const auto& visitor : visitors_) {
            watched.push_back({visitor.socket, POLLIN, 0});
            next = std::min(next, visitor.until);
        }
        // Rounding up matters: 0.4 ms cut to 0 would make poll return at once, over and over,
        // until the deadline. A passed deadline is clamped to 0 because a negative value waits
        // without limit, which is right only when there are no visitors.
        const auto wait =
            next == Clock::time_point::max()
                ? -1
                : std::clamp<int64_t>(
                      std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count(), 0,
                      1 << 30);
        if (::poll(watched.data(), watched.size(), static_cast<int>(wait)) < 0 && errno != EINTR) {
            continue;
        }
        // A socket is queued before its byte is written, so a byte drained here belongs to one
        // that the next pass finds in arrived_.
        if (watched[0].revents != 0) {
            char drained[64];
            while (::read(wake_[0], drained, sizeof drained) > 0) {
            }
        }
        const auto now = Clock::now();
        std::vector<Visitor> kept;
        kept.reserve(visitors_.size());
        for (std::size_t i = 0; i < visitors_.size(); ++i) {
            if (serve(visitors_[i], watched[i + 1].revents != 0, now)) {
                kept.push_back(std::move(visitors_[i]));
            }
        }
        visitors_.swap(kept);
    }
}

}  // namespace lorvane
