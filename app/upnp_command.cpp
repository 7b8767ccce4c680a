#include "app/upnp_command.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/home_option.h"
#include "library/database.h"
#include "library/upnp/content_directory.h"
#include "library/upnp/ssdp_discovery.h"
#include "platform/paths.h"

namespace lorvane {
namespace {

constexpr const char* kUsage =
    "usage: lorvane upnp servers [--wait=SECONDS] [--home DIR]\n"
    "       lorvane upnp browse DESCRIPTION_URL [PATH] [--home DIR]";

struct Options {
    std::string home;
    int wait = 5;
    std::vector<std::string> words;
};

bool parse(const std::vector<std::string>& arguments, Options& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (readHomeOption(arguments, i, options.home)) {
            continue;
        }
        if (argument == "--home") {
            std::cerr << "lorvane upnp: --home needs a folder" << std::endl;
            return false;
        }
        if (argument.rfind("--wait=", 0) == 0) {
            try {
                std::size_t used = 0;
                options.wait = std::stoi(argument.substr(7), &used);
                if (used != argument.size() - 7 || options.wait < 1 || options.wait > 600) {
                    throw std::invalid_argument("range");
                }
            } catch (const std::exception&) {
                std::cerr << "lorvane upnp: --wait needs seconds from 1 to 600" << std::endl;
                return false;
            }
        } else if (argument.rfind("--", 0) == 0) {
            std::cerr << "lorvane upnp: unknown option " << argument << std::endl;
            return false;
        } else {
            options.words.push_back(argument);
        }
    }
    return true;
}

std::vector<std::string> pathTitles(const std::string& path) {
    std::vector<std::string> titles;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const std::string title =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!title.empty()) {
            titles.push_back(title);
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return titles;
}

// Waits the whole time: answers to a search keep coming for its seconds, and each server's
// description has to be fetched after that.
int listServers(const Options& options, std::ostream& out) {
    SsdpDiscovery& discovery = SsdpDiscovery::shared();
    if (!discovery.search()) {
        std::cerr << "lorvane upnp: cannot search the network for media servers" << std::endl;
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(options.wait));
    for (const MediaServer& server : discovery.deviceTable()->mediaServers()) {
        out << server.friendlyName << '\t' << server.descriptionURL << '\n';
    }
    out.flush();
    return 0;
}

int browse(const Options& options, std::ostream& out) {
    const std::string& url = options.words.at(1);
    const auto server = fetchMediaServer(url);
    if (!server) {
        std::cerr << "lorvane upnp: cannot read the device description at " << url << std::endl;
        return 1;
    }
    if (server->contentDirectoryControlURL.empty()) {
        std::cerr << "lorvane upnp: " << url << " has no content directory" << std::endl;
        return 1;
    }
    const ContentDirectory directory(*server);
    const std::string path = options.words.size() > 2 ? options.words[2] : std::string();
    const auto id = directory.containerAtPath(pathTitles(path));
    if (!id) {
        std::cerr << "lorvane upnp: no folder " << (path.empty() ? "/" : path) << " on "
                  << server->friendlyName << std::endl;
        return 1;
    }
    const auto children = directory.browseDirectChildren(*id);
    if (!children) {
        std::cerr << "lorvane upnp: browsing " << (path.empty() ? "/" : path) << " on "
                  << server->friendlyName << " failed" << std::endl;
        return 1;
    }
    const Paths paths(options.home);
    std::error_code error;
    std::filesystem::create_directories(paths.library(), error);
    Database database(paths.database());
    for (const UPnPObject& object : *children) {
        if (object.isContainer) {
            out << "folder\t" << object.id << '\t' << object.title << '\n';
        } else {
            database.mediaFileWithFilename(object.resourceURI, false);
            out << "item\t" << object.resourceURI << '\t' << object.title << '\n';
        }
    }
    out.flush();
    return 0;
}

}  // namespace

int upnpCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    Options options;
    if (!parse(arguments, options) || options.words.empty()) {
        std::cerr << kUsage << std::endl;
        return 2;
    }
    const std::string& action = options.words.front();
    if (action == "servers" && options.words.size() == 1) {
        return listServers(options, out);
    }
    if (action == "browse" && (options.words.size() == 2 || options.words.size() == 3)) {
        return browse(options, out);
    }
    std::cerr << kUsage << std::endl;
    return 2;
}

}  // namespace lorvane
