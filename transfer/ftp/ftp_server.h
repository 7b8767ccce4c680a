#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "transfer/ftp/engine.h"

namespace lorvane {

class FTPServer;

// Told what FTP clients changed, on the engine's threads.
class FTPServerDelegate {
  public:
    virtual ~FTPServerDelegate() = default;
    virtual void ftpServerDeleteItemAtPath(FTPServer& server, const std::string& path) = 0;
    virtual void ftpServerMoveItemAtPath(FTPServer& server, const std::string& path,
                                         const std::string& toPath) = 0;
    // A file was uploaded (stored, appended to or stored under a unique name).
    virtual void ftpServerUpdateItemAtPath(FTPServer& server, const std::string& path) = 0;
};

// Serves a folder over FTP while it exists: runs the engine on a thread of its own with the
// fixed options below and turns the engine's messages about deletions, moves and uploads into
// delegate calls. Reported paths start with `root` exactly as given here, so they match the
// keys the library stores.
class FTPServer {
  public:
    // No client reaches the folders `locks` names.
    FTPServer(std::string root, uint16_t port, std::weak_ptr<FTPServerDelegate> delegate,
              FolderLocks locks = {});
    // Closes the listening socket at once, ends every client connection and waits for the
    // engine's threads (no delegate call comes after this).
    ~FTPServer();
    FTPServer(const FTPServer&) = delete;
    FTPServer& operator=(const FTPServer&) = delete;

    // The port listened on, once the engine listens; 0 when it could not start (failure()).
    uint16_t port();
    std::string failure() const { return engine_.failure(); }

    // The engine's argument vector for `port`.
    static std::vector<std::string> arguments(uint16_t port);

  private:
    void engineLogged(int level, const std::string& message);

    const std::string root_;
    const std::weak_ptr<FTPServerDelegate> delegate_;
    ftp::Engine engine_;
    std::thread thread_;  // runs the engine; last, so it starts after the members above
};

}  // namespace lorvane
