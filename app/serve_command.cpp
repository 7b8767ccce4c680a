#include "app/serve_command.h"
#include "app/network_resources.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/command_line.h"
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

bool parsePort(const CommandLine& line, const std::string& name, std::optional<long>& port) {
    if (!line.isSet(name)) {
        return true;
    }
    const std::string text = line.value(name);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 65535) {
        line.fail("--" + name + " needs a port from 0 to 65535");
        return false;
    }
    port = value;
    return true;
}

// Empty, with the status to leave with, for --help or a bad argument.
std::optional<ServeOptions> parseServeOptions(const std::vector<std::string>& arguments,
                                              std::ostream& out, int& status) {
    CommandLine line("serve",
                     "[--http PORT] [--ftp PORT] [--documents DIR] [--home DIR] [--events] "
                     "[--publish]",
                     "Serves Documents over HTTP (the default) and FTP until SIGINT or SIGTERM.");
    line.option("http", "PORT", "serve the web page and its file manager on this port (0: any)")
        .option("ftp", "PORT", "serve FTP on this port (0: any)")
        .option("documents", "DIR", "serve this folder instead of the home's Documents")
        .homeOption()
        .flag("events", "print each upload, move and delete, one line each")
        .flag("publish", "announce the servers over DNS-SD");
    if (const auto parsed = line.parse(arguments, out)) {
        status = *parsed;
        return std::nullopt;
    }
    status = 2;
    if (!line.positional().empty()) {
        line.fail("unexpected argument " + line.positional().front());
        return std::nullopt;
    }
    ServeOptions options;
    if (!parsePort(line, "http", options.http) || !parsePort(line, "ftp", options.ftp)) {
        return std::nullopt;
    }
    options.documents = line.value("documents");
    std::error_code error;
    if (line.isSet("documents") && !fs::is_directory(options.documents, error)) {
        line.fail("no such folder: " + options.documents);
        return std::nullopt;
    }
    options.home = line.home();
    options.events = line.isSet("events");
    options.publish = line.isSet("publish");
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

// The folder served: --documents, else the home's Documents (made when missing); absolute, without
// a trailing slash.
std::string servedFolder(const ServeOptions& options, const Paths& paths) {
    std::string documents = options.documents;
    if (documents.empty()) {
        documents = (fs::path(paths.home()) / "Documents").string();
        fs::create_directories(documents);
    }
    documents = fs::absolute(documents).lexically_normal().string();
    if (documents.size() > 1 && documents.back() == '/') {
        documents.pop_back();
    }
    return documents;
}

// The servers of one `lorvane serve`, each present when asked for.
struct Servers {
    std::unique_ptr<HTTPFileManagerServer> http;
    std::unique_ptr<FTPServer> ftp;
};

// Empty, with the failure reported, when a server cannot listen.
std::optional<Servers> startServers(const ServeOptions& options, const std::string& documents,
                                    const std::shared_ptr<TransferEvents>& events,
                                    const FolderLocks& locks) {
    Servers servers;
    if (options.http) {
        ServerContext context;
        context.root = documents;
        context.port = static_cast<uint16_t>(*options.http);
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
            servers.http = std::make_unique<HTTPFileManagerServer>(context);
        } catch (const std::exception& error) {
            std::cerr << "lorvane serve: cannot listen on port " << *options.http << ": "
                      << error.what() << std::endl;
            return std::nullopt;
        }
    }
    if (options.ftp) {
        servers.ftp = std::make_unique<FTPServer>(documents, static_cast<uint16_t>(*options.ftp),
                                                  events, locks);
        if (servers.ftp->port() == 0) {
            std::cerr << "lorvane serve: FTP server: " << servers.ftp->failure() << std::endl;
            return std::nullopt;
        }
    }
    return servers;
}

// The DNS-SD announcements of --publish, one per server.
struct Announcements {
    std::unique_ptr<ServicePublisher> http;
    std::unique_ptr<ServicePublisher> ftp;
};

Announcements announce(const ServeOptions& options, const Servers& servers) {
    Announcements announced;
    if (!options.publish) {
        return announced;
    }
    if (servers.http) {
        announced.http = std::make_unique<ServicePublisher>(ServicePublisher::kServiceType,
                                                            servers.http->port());
    }
    if (servers.ftp) {
        announced.ftp =
            std::make_unique<ServicePublisher>(ServicePublisher::kServiceType, servers.ftp->port());
    }
    return announced;
}

// The servers' addresses, one line each; a text names the host only once its service is
// published, as the screens do.
void printAddresses(const Servers& servers, const Announcements& announced, std::ostream& out) {
    std::string address = wifiAddress();
    if (address.empty()) {
        address = "127.0.0.1";
    }
    const auto publishedHost = [](const std::unique_ptr<ServicePublisher>& service) {
        if (!service) {
            return std::string();
        }
        const auto status = service->waitUntilSettled(kPublishingTimeout);
        return status.state == ServicePublisher::State::published ? status.hostName : std::string();
    };
    if (servers.http) {
        out << addressText("http", address, servers.http->port(), publishedHost(announced.http),
                           wifiAddress6())
            << std::endl;
    }
    if (servers.ftp) {
        out << addressText("ftp", address, servers.ftp->port(), publishedHost(announced.ftp),
                           wifiAddress6())
            << std::endl;
    }
}

}  // namespace

int serveCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    int status = 0;
    const auto options = parseServeOptions(arguments, out, status);
    if (!options) {
        return status;
    }
    const Paths paths(options->home);
    const std::string documents = servedFolder(*options, paths);

    // The servers' threads inherit this mask, so the signals reach only the wait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const auto database = openDatabase(*options, paths);
    const auto events =
        std::make_shared<TransferEvents>(options->events ? &out : nullptr, database);
    auto servers = startServers(*options, documents, events, folderLocks(database, documents));
    if (!servers) {
        return 1;
    }
    // Both services are announced before either text is printed.
    auto announced = announce(*options, *servers);
    printAddresses(*servers, announced, out);
    int received = 0;
    sigwait(&stopSignals, &received);
    announced.ftp.reset();
    announced.http.reset();
    servers->ftp.reset();
    servers->http.reset();
    return 0;
}

}  // namespace lorvane
