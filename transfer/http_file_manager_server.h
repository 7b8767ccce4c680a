#pragma once

#include <cstdint>
#include <memory>

#include "transfer/server_context.h"

namespace lorvane {

class LimitedHTTPServer;

// The Wi-Fi file manager: serves the Documents folder's JSON interface and its web page while it
// exists. Construction throws when the port cannot be had.
class HTTPFileManagerServer {
  public:
    explicit HTTPFileManagerServer(const ServerContext& context);
    // Stops listening and aborts connections in progress.
    ~HTTPFileManagerServer();
    HTTPFileManagerServer(const HTTPFileManagerServer&) = delete;
    HTTPFileManagerServer& operator=(const HTTPFileManagerServer&) = delete;

    // The port listened on (the chosen one when the context asked for 0).
    uint16_t port() const;
    // The connections being served now.
    int connectionCount() const;

  private:
    std::unique_ptr<LimitedHTTPServer> server_;
};

}  // namespace lorvane
