#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include "transfer/ftp/control_channel.h"

namespace lorvane::ftp {

// How the next data connection of one client is made: to an address it named (PORT, EPRT), or
// from it to a port we listen on (PASV, EPSV, SPSV). Only ever connects to, or accepts from,
// the address of the client's own control connection. Used by the session's thread only.
class DataChannel {
  public:
    // Listens on the control connection's local address, on a port the system picks.
    uint16_t listenPassive(const Poco::Net::IPAddress& local);
    void setActive(const Poco::Net::SocketAddress& client);
    bool prepared() const { return passive_ || active_; }
    void reset();

    enum class Failure { None, TimedOut, Refused, Aborted, ControlClosed };
    // Makes the prepared connection, waiting at most `timeout` while still hearing ABOR and
    // STAT on the control channel. The preparation is used up either way.
    std::optional<Poco::Net::StreamSocket> open(ControlChannel& control,
                                                std::chrono::seconds timeout, Failure& failure);

    // The two ends of the last data connection made.
    const Poco::Net::SocketAddress& lastLocal() const { return lastLocal_; }
    const Poco::Net::SocketAddress& lastRemote() const { return lastRemote_; }

  private:
    std::optional<Poco::Net::StreamSocket> accept(ControlChannel& control,
                                                  ControlChannel::Clock::time_point deadline,
                                                  Failure& failure);
    std::optional<Poco::Net::StreamSocket> connect(ControlChannel& control,
                                                   ControlChannel::Clock::time_point deadline,
                                                   Failure& failure);

    std::unique_ptr<Poco::Net::ServerSocket> passive_;
    std::optional<Poco::Net::SocketAddress> active_;
    Poco::Net::SocketAddress lastLocal_;
    Poco::Net::SocketAddress lastRemote_;
};

}  // namespace lorvane::ftp
