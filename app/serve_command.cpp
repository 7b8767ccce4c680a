#include "app/serve_command.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "transfer/http_file_manager_server.h"
#include "transfer/wifi_address.h"

namespace lorvane {

namespace {

std::string defaultDocuments() {
    namespace fs = std::filesystem;
    if (const char* home = std::getenv("LORVANE_HOME")) {
        return (fs::path(home) / "Documents").string();
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = data ? fs::path(data) : fs::path(home ? home : "/tmp") / ".local/share";
    return (base / "lorvane" / "Documents").string();
}

std::string resourceDirectory() {
    if (const char* resources = std::getenv("LORVANE_RESOURCES")) {
        return std::string(resources) + "/NetworkFileManager";
    }
    return LORVANE_RESOURCE_DIR "/NetworkFileManager";
}

}  // namespace

int serveCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    long port = 0;
    std::string documents;
    for (const auto& argument : arguments) {
        if (argument.rfind("--http=", 0) == 0) {
            char* end = nullptr;
            port = std::strtol(argument.c_str() + 7, &end, 10);
            if (argument.size() == 7 || *end != '\0' || port < 0 || port > 65535) {
                std::cerr << "lorvane serve: --http needs a port from 0 to 65535" << std::endl;
                return 2;
            }
        } else if (argument.rfind("--documents=", 0) == 0) {
            documents = argument.substr(12);
            if (!std::filesystem::is_directory(documents)) {
                std::cerr << "lorvane serve: no such folder: " << documents << std::endl;
                return 2;
            }
        } else {
            std::cerr << "lorvane serve: unknown argument " << argument << std::endl;
            return 2;
        }
    }
    if (documents.empty()) {
        documents = defaultDocuments();
        std::filesystem::create_directories(documents);
    }
    ServerContext context;
    context.root = std::filesystem::absolute(documents).string();
    context.temporaryDirectory = std::filesystem::temp_directory_path().string();
    context.port = static_cast<uint16_t>(port);
    context.resourceDirectory = resourceDirectory();

    // The server's threads inherit this mask, so the signals reach only the wait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<HTTPFileManagerServer> server;
    try {
        server = std::make_unique<HTTPFileManagerServer>(context);
    } catch (const std::exception& error) {
        std::cerr << "lorvane serve: cannot listen on port " << port << ": " << error.what()
                  << std::endl;
        return 1;
    }
    std::string address = wifiAddress();
    if (address.empty()) {
        address = "127.0.0.1";
    }
    char line[128];
    std::snprintf(line, sizeof line, "• http://%s:%u", address.c_str(), server->port());
    out << line << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    server.reset();
    return 0;
}

}  // namespace lorvane
