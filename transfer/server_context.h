#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/files/folder_locks.h"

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
    // Long requests (a body to receive, a file to send) may take at most this many connections
    // from all addresses, which keeps the rest for short ones (listings, the page), and at most
    // `maxLongPerAddress` of one address's.
    int maxLongRequests = 96;
    int maxLongPerAddress = 8;
    // The slowest a body may arrive or a download be read: at least `minimumRate` bytes a
    // second over each window of `rateWindow`.
    uint64_t minimumRate = 1024;
    std::chrono::milliseconds rateWindow{30'000};
    // A connection that has sent nothing for this long gives way to a new one when every place
    // is taken; younger ones may be about to send their request.
    std::chrono::milliseconds evictionGrace{2'000};
    // How long a client the full server cannot take is given to send its request head, and for
    // how long what it sends after the 503 is read before its connection closes.
    std::chrono::milliseconds refusalHeadWait{5'000};
    std::chrono::milliseconds refusalDrainWait{5'000};
};

// What every request handler of one file-manager server shares; read-only while it runs.
struct ServerContext {
    std::string root;  // the Documents folder; client paths are relative to it
    // Uploads land here first. Empty: a hidden folder at the top of Documents (never listed nor
    // reachable by clients), emptied when the server starts; on Documents' file system, so that
    // a finished upload is moved into place by a rename and the space checked is the space it
    // takes.
    std::string temporaryDirectory;
    uint16_t port = 0;              // 0: any free port
    std::string resourceDirectory;  // the web page and the message table
    std::function<void(const std::string&)> onDeleted;
    std::function<void(const std::string&)> onUploaded;
    std::function<void(const std::string&, const std::string&)> onMoved;
    // Locked folders: not listed, and every command on them or inside them is answered as for
    // a missing item.
    FolderLocks locks;
    ConnectionLimits limits;
};

}  // namespace lorvane
