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
// connection, a deadline for each request head, and time-outs for every receive and send.
// At most `limits.maxConnections` connections are open; when a new one comes over that, a
// connection waiting for its next request gives way to it (one from the address that holds
// the most), and only when every one is busy is the new one answered 503 with `refusal` as body
// and closed. At most `limits.maxConnectionsPerAddress` requests from one client address are
// served at once; connections that wait for a request do not count, so a client that opens
// many and sends nothing locks nobody out. A request over that is answered the same 503.
// A request that cannot say where its body ends (no Content-Length, not chunked, a method that
// may carry one) is answered 411 at once instead of waiting for the client to close.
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
        bool open = true;      // false once its thread is about to close it
        bool busy = false;     // a request is being served
        bool evicted = false;  // shut down to make room for a new connection
        std::thread thread;
    };

    void acceptConnections();
    void admit(int socket, const std::string& address);
    void serve(uint64_t id, Poco::Net::StreamSocket socket, DeadlineSocketImpl& deadline);
    void serveRequests(uint64_t id, Poco::Net::HTTPServerSession& session,
                       DeadlineSocketImpl& deadline);
    // Marks connection `id` busy when its address may have one more request served.
    bool beginRequest(uint64_t id);
    void endRequest(uint64_t id);
    // Shuts down one connection that waits for a request, from the address that holds the
    // most; false when every connection is busy. Called with mutex_ held.
    bool evictIdle();
    void refuse(int socket) const;
    void joinFinished();

    const ConnectionLimits limits_;
    const std::string refusal_;
    Poco::Net::ServerSocket listener_;
    Poco::Net::HTTPRequestHandlerFactory::Ptr factory_;
    Poco::Net::HTTPServerParams::Ptr parameters_;
    int wake_[2] = {-1, -1};  // a pipe whose reading end wakes the accepting thread to stop
    std::atomic<bool> stopping_ = false;

    // Guarded by mutex_: the connections being served, how many come from each address and
    // how many of those are busy, the threads that have finished and wait to be joined.
    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a connection ended
    std::map<uint64_t, Connection> connections_;
    std::map<std::string, int> perAddress_;
    std::map<std::string, int> busyPerAddress_;
    int evicted_ = 0;  // connections shut down to make room that have not ended yet
    std::vector<std::thread> finished_;
    uint64_t nextId_ = 0;

    std::thread acceptor_;  // last: starts once everything above exists
};

}  // namespace lorvane
