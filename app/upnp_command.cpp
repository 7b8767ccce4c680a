/*
 * Runs the two actions of the `upnp` command. upnpCommand checks the options and the number of
 * words, then hands over to listServers, which searches, sleeps and prints the device table, or to
 * browse, which reads one server's description, walks down to a container and prints its children.
 * Results go to `out` and failures to the error stream, so a script can read the output without
 * filtering it.
 */
#include "app/upnp_command.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/command_line.h"
#include "library/database.h"
#include "library/upnp/content_directory.h"
#include "library/upnp/ssdp_discovery.h"
#include "platform/paths.h"

namespace lorvane {
namespace {

// `words` holds the positional arguments, the action first: "browse", then the description's URL,
// then perhaps a path.
struct Options {
    std::string home;
    int wait = 5;
    std::vector<std::string> words;
};

CommandLine commandLine() {
    CommandLine line("upnp",
                     "servers [--wait SECONDS] | browse DESCRIPTION_URL [PATH] [--home DIR]",
                     "Lists the media servers of the network, or the items of one server's "
                     "folder.");
    line.option("wait", "SECONDS", "how long to wait for servers to answer, 1 to 600 (default 5)")
        .homeOption();
    return line;
}

// Cuts a path into folder titles and drops empty pieces, so "/Music//Rock/" gives "Music" and
// "Rock", while "" and "/" give an empty list, which stands for the root.
std::vector<std::string> pathTitles(const std::string& path) {
    std::vector<std::string> titles;
    std::size_t start = 0;
    // After a trailing slash `start` equals the size; that last round finds no further slash, adds
    // nothing and leaves the loop.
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

// Needs at least two words, which upnpCommand has checked. Each step depends on the one before,
// and the first that fails ends the command with 1.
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
    // The store is opened only after the listing has arrived, so a server that fails to answer
    // causes no folders to be made in the home.
    const Paths paths(options.home);
    std::error_code error;
    std::filesystem::create_directories(paths.library(), error);
    Database database(paths.database());
    for (const UPnPObject& object : *children) {
        if (object.isContainer) {
            out << "folder\t" << object.id << '\t' << object.title << '\n';
        } else {
            // Called for the record it leaves in the store; the result is not needed for the
            // printed line. Containers get no record.
            database.mediaFileWithFilename(object.resourceURI, false);
            out << "item\t" << object.resourceURI << '\t' << object.title << '\n';
        }
    }
    out.flush();
    return 0;
}

}  // namespace

int upnpCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    CommandLine line = commandLine();
    // A status from the parser ends the command at once and becomes its exit code.
    if (const auto status = line.parse(arguments, out)) {
        return *status;
    }
    Options options;
    options.home = line.home();
    options.words = line.positional();
    if (line.isSet("wait")) {
        const std::string wait = line.value("wait");
        char* end = nullptr;
        const long seconds = std::strtol(wait.c_str(), &end, 10);
        // The whole value must be a number: "5s" leaves `end` at the "s" and is refused. A number
        // too large for a long comes back as the largest long, which the upper limit refuses.
        if (wait.empty() || *end != '\0' || seconds < 1 || seconds > 600) {
            return line.fail("--wait needs seconds from 1 to 600");
        }
        options.wait = static_cast<int>(seconds);
    }
    if (options.words.empty()) {
        return line.fail("say what to do: servers or browse");
    }
    const std::string& action = options.words.front();
    // The word count is part of the match, so "servers" with an extra word falls through to the
    // failure at the end.
    if (action == "servers" && options.words.size() == 1) {
        return listServers(options, out);
    }
    if (action == "browse" && (options.words.size() == 2 || options.words.size() == 3)) {
        return browse(options, out);
    }
    return line.fail("wrong words for \"" + action + "\"");
}

}  // namespace lorvane
