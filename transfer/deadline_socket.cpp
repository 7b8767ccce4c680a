#include "transfer/deadline_socket.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include <Poco/Exception.h>

namespace lorvane {

void DeadlineSocketImpl::setReceiveTimeout(const Poco::Timespan& timeout) {
    StreamSocketImpl::setReceiveTimeout(timeout);
    idle_ = timeout;
}

bool DeadlineSocketImpl::readableBefore(Clock::time_point until) {
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        pollfd watched{sockfd(), POLLIN, 0};
        const int ready =
            ::poll(&watched, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 0, 1 << 30)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready != 0;  // an error is for the receive to report
    }
}

int DeadlineSocketImpl::receiveBytes(void* buffer, int length, int flags) {
    const auto started = Clock::now();
    const auto idleEnd = idle_.totalMicroseconds() > 0
                             ? started + std::chrono::microseconds(idle_.totalMicroseconds())
                             : Clock::time_point::max();
    while (true) {
        auto until = idleEnd;
        if (deadline_) {
            if (*deadline_ <= Clock::now()) {
                throw Poco::TimeoutException("the request head took too long");
            }
            until = std::min(until, *deadline_);
        }
        if (floor_) {
            until = std::min(until, floor_->windowEnd());
        }
        if (readableBefore(until)) {
            break;
        }
        // The pace is judged only when nothing waits to be read: bytes that piled up while this
        // thread was not running are the server's delay, not the client's.
        const auto now = Clock::now();
        if (floor_ && !floor_->holds(now)) {
            throw Poco::TimeoutException("the request body came too slowly");
        }
        if (now >= idleEnd) {
            throw Poco::TimeoutException("nothing arrived within the time-out");
        }
    }
    const int count = StreamSocketImpl::receiveBytes(buffer, length, flags);
    if (count > 0) {
        heard_ = true;
        if (floor_) {
            floor_->moved(static_cast<uint64_t>(count));
        }
    }
    return count;
}

}  // namespace lorvane
