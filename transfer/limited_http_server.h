#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include "transfer/server_context.h"

namespace Poco::Net {
class HTTPServerSession;
}

namespace lorvane {

class DeadlineSocketImpl;

// An HTTP/1.1 server that keeps answering while clients hold connections: one thread per
// connection, at most `limits.maxConnections` of them and `limits.maxConnectionsPerAddress`
// from one client address (a connection over either is answered 503 with `refusal` as body and
// closed), a deadline for each request head, and time-outs for every receive and send.
class LimitedHTTPServer {
  public:
    // Serves the connections that arrive at `socket`, which listens already.
    LimitedHTTPServer(Poco::Net::ServerSocket socket,
                      Poco::Net::HTTPRequestHandlerFactory::Ptr factory,
                      const ConnectionLimits& limits, std::string refusal);
    // Stops accepting, shuts every connection down and waits for their threads.
    ~LimitedHTTPServer();
    LimitedHTTPServer(const LimitedHTTPServer&) = delete;
    LimitedHTTPServer& operator=(const LimitedHTTPServer&) = delete;

    uint16_t port() const;
    int connectionCount() const;

  private:
    struct Connection {
        std::string address;
        Poco::Net::StreamSocket socket;
        bool open = true;  // false once its thread is about to close it
        std::thread thread;
    };

    void acceptConnections();
    void admit(int socket, const std::string& address);
    void serve(uint64_t id, Poco::Net::StreamSocket socket, DeadlineSocketImpl& deadline);
    void serveRequests(Poco::Net::HTTPServerSession& session, DeadlineSocketImpl& deadline);
    void refuse(int socket) const;
    void joinFinished();

    const ConnectionLimits limits_;
    const std::string refusal_;
    Poco::Net::ServerSocket listener_;
    Poco::Net::HTTPRequestHandlerFactory::Ptr factory_;
    Poco::Net::HTTPServerParams::Ptr parameters_;
    int wake_[2] = {-1, -1};  // a pipe whose reading end wakes the accepting thread to stop
    std::atomic<bool> stopping_ = false;

    // Guarded by mutex_: the connections being served, how many come from each address, the
    // threads that have finished and wait to be joined.
    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a connection ended
    std::map<uint64_t, Connection> connections_;
    std::map<std::string, int> perAddress_;
    std::vector<std::thread> finished_;
    uint64_t nextId_ = 0;

    std::thread acceptor_;  // last: starts once everything above exists
};

}  // namespace lorvane
