#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace lorvane {

// How the server keeps answering while some clients hold connections open (see the README of
// `lorvane serve` and limited_http_server.h). A connection or request over a limit is answered
// 503 and closed at once.
struct ConnectionLimits {
    int maxConnections = 128;           // open at once, from all client addresses together
    int maxConnectionsPerAddress = 16;  // requests served at once for one client address
    // A request head (request line and header fields) must arrive whole within this time of its
    // first byte; a client that trickles it is disconnected.
    std::chrono::milliseconds headTimeout{10'000};
    // The longest wait for each receive (request body included) and each send.
    std::chrono::milliseconds idleTimeout{60'000};
    // The longest wait for the next request on a kept-alive connection.
    std::chrono::milliseconds keepAliveTimeout{15'000};
};

// What every request handler of one file-manager server shares; read-only while it runs.
struct ServerContext {
    std::string root;                // the Documents folder; client paths are relative to it
    std::string temporaryDirectory;  // uploads land here first
    uint16_t port = 0;               // 0: any free port
    std::string resourceDirectory;   // the web page and the message table
    std::function<void(const std::string&)> onDeleted;
    std::function<void(const std::string&)> onUploaded;
    std::function<void(const std::string&, const std::string&)> onMoved;
    ConnectionLimits limits;
};

}  // namespace lorvane
