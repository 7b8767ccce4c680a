#include "transfer/deadline_socket.h"

#include <Poco/Exception.h>

namespace lorvane {

void DeadlineSocketImpl::setReceiveTimeout(const Poco::Timespan& timeout) {
    StreamSocketImpl::setReceiveTimeout(timeout);
    idle_ = applied_ = timeout;
}

int DeadlineSocketImpl::receiveBytes(void* buffer, int length, int flags) {
    Poco::Timespan wait = idle_;
    if (deadline_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(*deadline_ - Clock::now());
        if (left.count() <= 0) {
            throw Poco::TimeoutException("the request head took too long");
        }
        if (wait.totalMicroseconds() == 0 || left.count() < wait.totalMicroseconds()) {
            wait = Poco::Timespan(left.count());
        }
    }
    if (wait != applied_) {
        StreamSocketImpl::setReceiveTimeout(wait);
        applied_ = wait;
    }
    return StreamSocketImpl::receiveBytes(buffer, length, flags);
}

}  // namespace lorvane
