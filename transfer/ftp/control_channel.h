#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <Poco/Net/StreamSocket.h>

#include "transfer/ftp/control_line_reader.h"

namespace lorvane::ftp {

// The control connection of one client: command lines in, replies out. Used by the session's
// own thread only, except `interrupt`, which any thread may call while the channel exists.
class ControlChannel {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ControlChannel(Poco::Net::StreamSocket socket);
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

    enum class Status { Line, TimedOut, Closed, TooLong };
    // The next command line, waiting at most `idle` for it to arrive.
    Status nextLine(std::string& line, std::chrono::seconds idle);

    // Sends one reply line ("CODE text") or several lines ending in CRLF as they are.
    void reply(int code, std::string_view text);
    void send(std::string_view text);

    enum class Wake { Ready, Abort, TimedOut, Closed };
    // Waits until `fd` is ready for `events` (poll flags) or `deadline` passes, while still
    // listening to the client: ABOR ends the wait, STAT is answered with "213 " and `status()`,
    // any other command waits its turn. Closed also covers a client that overflowed its line.
    Wake waitFor(int fd, short events, Clock::time_point deadline,
                 const std::function<std::string()>& status);

    // Wakes every wait and makes the client see the connection end.
    void interrupt();

    const Poco::Net::SocketAddress& peer() const { return peer_; }
    const Poco::Net::SocketAddress& local() const { return local_; }

  private:
    // Reads what has arrived without blocking; false when the client has gone.
    bool readAvailable();
    // Answers STAT and reports ABOR among the lines read so far.
    bool urgentAbort(const std::function<std::string()>& status);

    Poco::Net::StreamSocket socket_;
    const int fd_;
    const Poco::Net::SocketAddress peer_;
    const Poco::Net::SocketAddress local_;
    ControlLineReader reader_;
    bool closed_ = false;
};

}  // namespace lorvane::ftp
