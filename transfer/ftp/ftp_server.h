#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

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
// fixed options below and passes the deletions, moves and uploads it reports on to the
// delegate. Reported paths start with `root` exactly as given here, so they match the keys
// the library stores.
class FTPServer : private ftp::ChangeListener {
  public:
    // No client reaches the folders `locks` names.
    FTPServer(std::string root, uint16_t port, std::weak_ptr<FTPServerDelegate> delegate,
              FolderLocks locks = {});
    // Closes the listening socket at once, ends every client connection and waits for the
    // engine's threads (no delegate call comes after this).
    ~FTPServer() override;
    FTPServer(const FTPServer&) = delete;
    FTPServer& operator=(const FTPServer&) = delete;

    // The port listened on, once the engine listens; 0 when it could not start (failure()).
    uint16_t port();
    std::string failure() const { return engine_.failure(); }

    // The engine's options for `port`: anonymous clients may make folders and see dot files,
    // addresses are not resolved, and no one locks the owner out with SITE CHMOD.
    static ftp::Options options(uint16_t port);

  private:
    void itemDeleted(const std::string& path) override;
    void itemMoved(const std::string& path, const std::string& toPath) override;
    void itemUploaded(const std::string& path) override;

    const std::string root_;
    const std::weak_ptr<FTPServerDelegate> delegate_;
    std::atomic<bool> closing_ = false;  // the delegate hears nothing once destruction began
    ftp::Engine engine_;
    std::thread thread_;  // runs the engine; last, so it starts after the members above
};

}  // namespace lorvane
