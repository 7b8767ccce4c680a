/*
 * Runs an FTP engine on its own thread for the lifetime of the object and passes the changes it
 * reports to a weakly held delegate. The constructor sets the locks and the listener before it
 * starts the thread, as the engine needs both before it runs.
 */
#include "transfer/ftp/ftp_server.h"

namespace lorvane {

ftp::Options FTPServer::options(uint16_t port) {
    ftp::Options options;
    options.port = port;
    options.anonymousCanCreateDirs = true;
    options.dontResolve = true;
    options.allowDotFiles = true;
    options.customerProof = true;
    return options;
}

FTPServer::FTPServer(std::string root, uint16_t port, std::weak_ptr<FTPServerDelegate> delegate,
                     FolderLocks locks)
    : root_(std::move(root)), delegate_(std::move(delegate)) {
    engine_.setFolderLocks(std::move(locks));
    engine_.setChangeListener(this);
    thread_ = std::thread([this, port] { engine_.run(options(port), root_); });
}

FTPServer::~FTPServer() {
    // Set before the stop, because a session being interrupted may still report a change, which is
    // then dropped.
    closing_ = true;
    engine_.stop();
    thread_.join();
}

uint16_t FTPServer::port() {
    return engine_.waitUntilListening();
}

void FTPServer::itemDeleted(const std::string& path) {
    // The locked pointer keeps the delegate alive through the call; once it is gone, changes are
    // dropped.
    if (const auto delegate = closing_ ? nullptr : delegate_.lock()) {
        delegate->ftpServerDeleteItemAtPath(*this, path);
    }
}

void FTPServer::itemMoved(const std::string& path, const std::string& toPath) {
    if (const auto delegate = closing_ ? nullptr : delegate_.lock()) {
        delegate->ftpServerMoveItemAtPath(*this, path, toPath);
    }
}

void FTPServer::itemUploaded(const std::string& path) {
    if (const auto delegate = closing_ ? nullptr : delegate_.lock()) {
        delegate->ftpServerUpdateItemAtPath(*this, path);
    }
}

}  // namespace lorvane
