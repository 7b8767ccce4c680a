/*
 * Makes one data connection from what a set-up command prepared, either a listening socket or a
 * client address. Preparing one kind discards the other, so the latest command wins, and open uses
 * the preparation up whether or not it succeeds. The waiting is left to the control channel, so
 * that an abort or a lost client ends it early and comes back as a Failure.
 */
#include "transfer/ftp/data_channel.h"

#include <poll.h>
#include <sys/socket.h>

#include <Poco/Net/NetException.h>

namespace lorvane::ftp {

namespace {

DataChannel::Failure failureOf(ControlChannel::Wake wake) {
    switch (wake) {
        case ControlChannel::Wake::Abort:
            return DataChannel::Failure::Aborted;
        case ControlChannel::Wake::Closed:
            return DataChannel::Failure::ControlClosed;
        // The callers deal with Ready before they come here, so TimedOut is what remains.
        default:
            return DataChannel::Failure::TimedOut;
    }
}

}  // namespace

uint16_t DataChannel::listenPassive(const Poco::Net::IPAddress& local) {
    reset();
    passive_ = std::make_unique<Poco::Net::ServerSocket>();
    // Port 0 lets the system choose, so the real number must be read back from the bound socket
    // below.
    passive_->bind(Poco::Net::SocketAddress(local, 0), false);
    passive_->listen(1);
    return passive_->address().port();
}

void DataChannel::setActive(const Poco::Net::SocketAddress& client) {
    reset();
    active_ = client;
}

void DataChannel::reset() {
    passive_.reset();
    active_.reset();
}

std::optional<Poco::Net::StreamSocket> DataChannel::open(ControlChannel& control,
                                                         std::chrono::seconds timeout,
                                                         Failure& failure) {
    failure = Failure::None;
    const auto deadline = ControlChannel::Clock::now() + timeout;
    std::optional<Poco::Net::StreamSocket> socket;
    // Poco reports network errors by exception; they are turned into Refused here and do not reach
    // the caller of open.
    try {
        socket =
            passive_ ? accept(control, deadline, failure) : connect(control, deadline, failure);
    } catch (const Poco::Exception&) {
        failure = Failure::Refused;
        socket.reset();
    }
    // Closes the listening socket too, so its port takes no more callers and the next transfer
    // needs a new set-up command.
    reset();
    if (socket) {
        lastLocal_ = socket->address();
        lastRemote_ = socket->peerAddress();
        // DataTransfer::sendFile relies on this: sendfile has no flag of its own to avoid
        // blocking, and only a non-blocking socket makes it return EAGAIN when full.
        socket->setBlocking(false);
    }
    return socket;
}

std::optional<Poco::Net::StreamSocket> DataChannel::accept(
    ControlChannel& control, ControlChannel::Clock::time_point deadline, Failure& failure) {
    const auto status = [] { return std::string("Status: waiting for the data connection"); };
    // The deadline is absolute, so callers that are turned away do not lengthen the wait. Their
    // socket is closed as it goes out of scope at the end of the pass.
    while (true) {
        const auto wake = control.waitFor(passive_->impl()->sockfd(), POLLIN, deadline, status);
        if (wake != ControlChannel::Wake::Ready) {
            failure = failureOf(wake);
            return std::nullopt;
        }
        Poco::Net::SocketAddress from;
        Poco::Net::StreamSocket socket = passive_->acceptConnection(from);
        // Anyone else who found the port is turned away; the client may still come.
        if (from.host() == control.peer().host()) {
            return socket;
        }
    }
}

std::optional<Poco::Net::StreamSocket> DataChannel::connect(
    ControlChannel& control, ControlChannel::Clock::time_point deadline, Failure& failure) {
    if (!active_) {
        failure = Failure::Refused;
        return std::nullopt;
    }
    Poco::Net::StreamSocket socket(active_->family());
    // The connect is started without blocking, so that the wait below can hear the client
    // meanwhile.
    socket.connectNB(*active_);
    const auto status = [] { return std::string("Status: connecting the data connection"); };
    const auto wake = control.waitFor(socket.impl()->sockfd(), POLLOUT, deadline, status);
    if (wake != ControlChannel::Wake::Ready) {
        failure = failureOf(wake);
        return std::nullopt;
    }
    // The socket also becomes ready when the connect has failed, so the socket's error must be
    // read to tell the two apart.
    if (socket.impl()->socketError() != 0) {
        failure = Failure::Refused;
        return std::nullopt;
    }
    return socket;
}

}  // namespace lorvane::ftp
