#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include "transfer/refusal_desk.h"
#include "transfer/server_context.h"

namespace Poco::Net {
class HTTPServerRequest;
class HTTPServerSession;
}  // namespace Poco::Net

namespace lorvane {

class DeadlineSocketImpl;

// An HTTP/1.1 server that keeps answering while clients hold connections: one thread per
// connection, a deadline for each request head, time-outs for every receive and send, and a
// floor under the pace of request bodies. At most `limits.maxConnections` connections are open;
// when a new one comes over that, a connection that has sent nothing for a while gives way to
// it (one from the address that holds the most), and only when there is none is the new one
// handed to a refusal desk, which answers its request 503 (with Retry-After and `refusal` as
// body). A connection that has sent anything is always answered, and a request in progress is
// never cut to make room. At most `limits.maxConnectionsPerAddress` requests from one client
// address are served at once, and of those at most `limits.maxLongPerAddress` long ones (with
// a body, or that `isLong` names), of which all addresses together have at most
// `limits.maxLongRequests`: the rest of the places stay for short requests. Connections that
// wait for a request take no share, so a client that opens many and sends nothing locks
// nobody out. A request over a share is answered the same 503.
// A request that cannot say where its body ends (no Content-Length, not chunked, a method that
// may carry one) is answered 411 at once instead of waiting for the client to close.
class LimitedHTTPServer {
  public:
    // Serves the connections that arrive at `socket`, which listens already.
    using LongRequest = std::function<bool(const Poco::Net::HTTPServerRequest&)>;
    LimitedHTTPServer(Poco::Net::ServerSocket socket,
                      Poco::Net::HTTPRequestHandlerFactory::Ptr factory,
                      const ConnectionLimits& limits, std::string refusal, LongRequest isLong = {});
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
        DeadlineSocketImpl* receiver = nullptr;            // the socket's, to ask what it heard
        std::chrono::steady_clock::time_point quietSince;  // accepted, or its last answer sent
        bool open = true;          // false once its thread is about to close it
        bool busy = false;         // a request is being served
        bool longRequest = false;  // ... and it is a long one
        bool evicted = false;      // shut down to make room for a new connection
        std::thread thread;
    };

    void acceptConnections();
    void admit(int socket, const std::string& address);
    void serve(uint64_t id, Poco::Net::StreamSocket socket, DeadlineSocketImpl& deadline);
    void serveRequests(uint64_t id, Poco::Net::HTTPServerSession& session,
                       DeadlineSocketImpl& deadline);
    // Marks connection `id` busy when its address may have one more request (long or not)
    // served.
    bool beginRequest(uint64_t id, bool longRequest);
    void endRequest(uint64_t id);
    // Counts connection `id` out of the limit: it is answered and only being closed.
    void leave(uint64_t id);
    // Shuts down one connection that has sent nothing for the grace time, from the address that
    // holds the most; false when there is none. Called with mutex_ held.
    bool evictIdle();
    void joinFinished();

    const ConnectionLimits limits_;
    const std::string refusal_;
    const LongRequest isLong_;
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
    std::map<std::string, int> longPerAddress_;
    int longRequests_ = 0;
    int evicted_ = 0;  // connections shut down to make room that have not ended yet
    std::vector<std::thread> finished_;
    uint64_t nextId_ = 0;

    RefusalDesk desk_;      // the connections over the limit
    std::thread acceptor_;  // last: starts once everything above exists
};

}  // namespace lorvane
