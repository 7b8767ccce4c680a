#pragma once

#include <cstdint>
#include <memory>

#include "transfer/server_context.h"

namespace Poco::Net {
class HTTPServer;
}

namespace lorvane {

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

  private:
    std::unique_ptr<Poco::Net::HTTPServer> server_;
};

}  // namespace lorvane
