#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include <Poco/Net/StreamSocketImpl.h>

#include "transfer/rate_floor.h"

namespace lorvane {

// A connected TCP socket whose receives each wait at most the receive time-out and, while a
// deadline is set, never past the deadline: a request head that trickles in fails as a
// time-out however often single bytes arrive. While a rate floor is set (a request body is
// being read), receives also fail once a window passed below it. Only the thread that
// receives sets the deadline and the floor.
class DeadlineSocketImpl : public Poco::Net::StreamSocketImpl {
  public:
    using Clock = std::chrono::steady_clock;

    explicit DeadlineSocketImpl(poco_socket_t socket) : StreamSocketImpl(socket) {}

    void setDeadline(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }
    void setRateFloor(std::optional<RateFloor> floor) { floor_ = floor; }

    // Whether anything arrived since the last call of forget(); any thread may ask.
    bool heard() const { return heard_; }
    void forget() { heard_ = false; }

    void setReceiveTimeout(const Poco::Timespan& timeout) override;
    int receiveBytes(void* buffer, int length, int flags = 0) override;

  private:
    // Waits until the socket is readable or `until`; true when readable.
    bool readableBefore(Clock::time_point until);

    Poco::Timespan idle_;  // the receive time-out asked for (0: none)
    std::optional<Clock::time_point> deadline_;
    std::optional<RateFloor> floor_;
    std::atomic<bool> heard_ = false;
};

}  // namespace lorvane
