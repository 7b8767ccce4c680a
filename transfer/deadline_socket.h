#pragma once

#include <chrono>
#include <optional>

#include <Poco/Net/StreamSocketImpl.h>

namespace lorvane {

// A connected TCP socket whose receives each wait at most the receive time-out and, while a
// deadline is set, never past the deadline: a request head that trickles in fails as a
// time-out however often single bytes arrive. Only the thread that receives sets the deadline.
class DeadlineSocketImpl : public Poco::Net::StreamSocketImpl {
  public:
    using Clock = std::chrono::steady_clock;

    explicit DeadlineSocketImpl(poco_socket_t socket) : StreamSocketImpl(socket) {}

    void setDeadline(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }

    void setReceiveTimeout(const Poco::Timespan& timeout) override;
    int receiveBytes(void* buffer, int length, int flags = 0) override;

  private:
    Poco::Timespan idle_;     // the receive time-out asked for (0: none)
    Poco::Timespan applied_;  // the one the socket has now
    std::optional<Clock::time_point> deadline_;
};

}  // namespace lorvane
