#include "transfer/ftp/ftp_server.h"

#include <cstdio>

#include "transfer/ftp/log_report.h"

namespace lorvane {

std::vector<std::string> FTPServer::arguments(uint16_t port) {
    char text[8];
    std::snprintf(text, sizeof text, "%hu", port);
    return {"ftpd",
            "--anonymouscancreatedirs",
            "--dontresolve",
            "--allowdotfiles",
            "--customerproof",
            "-S",
            text};
}

FTPServer::FTPServer(std::string root, uint16_t port, std::weak_ptr<FTPServerDelegate> delegate,
                     FolderLocks locks)
    : root_(std::move(root)), delegate_(std::move(delegate)) {
    engine_.setFolderLocks(std::move(locks));
    engine_.setLogCallback(
        [this](int level, const std::string& message) { engineLogged(level, message); });
    thread_ = std::thread([this, port] { engine_.run(arguments(port), root_); });
}

FTPServer::~FTPServer() {
    engine_.setLogCallback({});
    engine_.stop();
    thread_.join();
}

uint16_t FTPServer::port() {
    return engine_.waitUntilListening();
}

void FTPServer::engineLogged(int level, const std::string& message) {
    const auto report = reportFromLogMessage(level, message, ftp::Engine::currentConnectionRoot());
    const auto delegate = delegate_.lock();
    if (!report || !delegate) {
        return;
    }
    switch (report->kind) {
        case LogReport::Kind::Delete:
            delegate->ftpServerDeleteItemAtPath(*this, report->path);
            break;
        case LogReport::Kind::Move:
            delegate->ftpServerMoveItemAtPath(*this, report->path, report->toPath);
            break;
        case LogReport::Kind::Update:
            delegate->ftpServerUpdateItemAtPath(*this, report->path);
            break;
    }
}

}  // namespace lorvane
