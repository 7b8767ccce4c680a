#include "app/serve_command.h"
#include "app/network_resources.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/transfer_events.h"
#include "library/database.h"
#include "library/file_operations.h"
#include "platform/paths.h"
#include "transfer/address_text.h"
#include "transfer/ftp/ftp_server.h"
#include "transfer/http_file_manager_server.h"
#include "transfer/service_publisher.h"
#include "transfer/wifi_address.h"

namespace lorvane {

namespace {

namespace fs = std::filesystem;

// How long the printed addresses wait for the daemon to announce a service.
constexpr std::chrono::seconds kPublishingTimeout{15};

// The HTTP server names items as root + "/" + the client's path, which itself starts with "/";
// the library keys them with single slashes.
std::string singleSlashes(std::string path) {
    for (size_t at; (at = path.find("//")) != std::string::npos;) {
        path.erase(at, 1);
    }
    return path;
}

struct ServeOptions {
    std::optional<long> http;
    std::optional<long> ftp;
    std::string documents;
    std::string home;
    bool events = false;
    bool publish = false;
};

bool parsePort(const std::string& argument, const std::string& name, std::optional<long>& port) {
    char* end = nullptr;
    const char* text = argument.c_str() + name.size() + 1;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0 || value > 65535) {
        std::cerr << "lorvane serve: " << name << " needs a port from 0 to 65535" << std::endl;
        return false;
    }
    port = value;
    return true;
}

std::optional<ServeOptions> parseServeOptions(const std::vector<std::string>& arguments) {
    ServeOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.rfind("--http=", 0) == 0) {
            if (!parsePort(argument, "--http", options.http)) {
                return std::nullopt;
            }
        } else if (argument.rfind("--ftp=", 0) == 0) {
            if (!parsePort(argument, "--ftp", options.ftp)) {
                return std::nullopt;
            }
        } else if (argument.rfind("--documents=", 0) == 0) {
            options.documents = argument.substr(12);
            if (!fs::is_directory(options.documents)) {
                std::cerr << "lorvane serve: no such folder: " << options.documents << std::endl;
                return std::nullopt;
            }
        } else if (argument == "--home" || argument.rfind("--home=", 0) == 0) {
            if (argument == "--home" && i + 1 == arguments.size()) {
                std::cerr << "lorvane serve: --home needs a folder" << std::endl;
                return std::nullopt;
            }
            options.home = argument == "--home" ? arguments[++i] : argument.substr(7);
        } else if (argument == "--events") {
            options.events = true;
        } else if (argument == "--publish") {
            options.publish = true;
        } else {
            std::cerr << "lorvane serve: unknown argument " << argument << std::endl;
            return std::nullopt;
        }
    }
    if (!options.http && !options.ftp) {
        options.http = 0;
    }
    return options;
}

// The library's store in the home's Library folder; none when only --documents names where
// the files are, since that folder belongs to no home.
std::shared_ptr<Database> openDatabase(const ServeOptions& options, const Paths& paths) {
    if (!options.documents.empty() && options.home.empty()) {
        return nullptr;
    }
    fs::create_directories(paths.library());
    return std::make_shared<Database>(paths.database());
}

}  // namespace

int serveCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    const auto options = parseServeOptions(arguments);
    if (!options) {
        return 2;
    }
    const Paths paths(options->home);
    const std::string& home = paths.home();
    std::string documents = options->documents;
    if (documents.empty()) {
        documents = (fs::path(home) / "Documents").string();
        fs::create_directories(documents);
    }
    documents = fs::absolute(documents).lexically_normal().string();
    if (documents.size() > 1 && documents.back() == '/') {
        documents.pop_back();
    }

    // The servers' threads inherit this mask, so the signals reach only the wait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const auto database = openDatabase(*options, paths);
    const auto events =
        std::make_shared<TransferEvents>(options->events ? &out : nullptr, database);
    const FolderLocks locks = folderLocks(database, documents);
    std::unique_ptr<HTTPFileManagerServer> http;
    if (options->http) {
        ServerContext context;
        context.root = documents;
        context.port = static_cast<uint16_t>(*options->http);
        context.resourceDirectory = networkFileManagerResources();
        context.locks = locks;
        context.onDeleted = [events](const std::string& path) {
            events->deleted(singleSlashes(path));
        };
        context.onUploaded = [events](const std::string& path) {
            events->uploaded(singleSlashes(path));
        };
        context.onMoved = [events](const std::string& path, const std::string& toPath) {
            events->moved(singleSlashes(path), singleSlashes(toPath));
        };
        try {
            http = std::make_unique<HTTPFileManagerServer>(context);
        } catch (const std::exception& error) {
            std::cerr << "lorvane serve: cannot listen on port " << *options->http << ": "
                      << error.what() << std::endl;
            return 1;
        }
    }
    std::unique_ptr<FTPServer> ftp;
    if (options->ftp) {
        ftp = std::make_unique<FTPServer>(documents, static_cast<uint16_t>(*options->ftp), events,
                                          locks);
        if (ftp->port() == 0) {
            std::cerr << "lorvane serve: FTP server: " << ftp->failure() << std::endl;
            return 1;
        }
    }
    std::string address = wifiAddress();
    if (address.empty()) {
        address = "127.0.0.1";
    }
    // Both services are announced before either text is printed: the texts name the host only
    // once its service is published, as the screens do.
    std::unique_ptr<ServicePublisher> httpService, ftpService;
    if (options->publish) {
        if (http) {
            httpService =
                std::make_unique<ServicePublisher>(ServicePublisher::kServiceType, http->port());
        }
        if (ftp) {
            ftpService =
                std::make_unique<ServicePublisher>(ServicePublisher::kServiceType, ftp->port());
        }
    }
    const auto publishedHost = [](const std::unique_ptr<ServicePublisher>& service) {
        if (!service) {
            return std::string();
        }
        const auto status = service->waitUntilSettled(kPublishingTimeout);
        return status.state == ServicePublisher::State::published ? status.hostName : std::string();
    };
    if (http) {
        out << addressText("http", address, http->port(), publishedHost(httpService)) << std::endl;
    }
    if (ftp) {
        out << addressText("ftp", address, ftp->port(), publishedHost(ftpService)) << std::endl;
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    ftpService.reset();
    httpService.reset();
    ftp.reset();
    http.reset();
    return 0;
}

}  // namespace lorvane
