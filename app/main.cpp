#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/analyze_command.h"
#include "app/application_command.h"
#include "app/library_command.h"
#include "app/play_command.h"
#include "app/preview_command.h"
#include "app/probe_command.h"
#include "app/serve_command.h"
#include "app/streams_command.h"
#include "app/upnp_command.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr const char* kUsage =
    "usage: lorvane [--home DIR] [--screenshot PNG] [FILE...]\n"
    "       lorvane COMMAND [OPTIONS] [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  play      play files, URLs or library keys as one list\n"
    "  probe     print the engine's view of a source as JSON\n"
    "  analyze   print the library's record of each item as JSON\n"
    "  preview   write the preview picture of a movie at a place\n"
    "  serve     serve Documents over HTTP and FTP\n"
    "  streams   list, add, change or remove saved network streams\n"
    "  library   list the desktop's movies and albums\n"
    "  upnp      find media servers and browse them\n"
    "  help      this text, or 'lorvane help COMMAND' for a command's options\n"
    "\n"
    "Every option is written --NAME VALUE or --NAME=VALUE; 'lorvane COMMAND --help' lists a\n"
    "command's options.\n";

using Arguments = std::vector<std::string>;
using Command = int (*)(const Arguments&);

// Each command's entry, with standard output where it prints its results.
const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"probe",
         [](const Arguments& arguments) { return lorvane::probeCommand(arguments, std::cout); }},
        {"serve",
         [](const Arguments& arguments) { return lorvane::serveCommand(arguments, std::cout); }},
        {"analyze",
         [](const Arguments& arguments) { return lorvane::analyzeCommand(arguments, std::cout); }},
        {"play", [](const Arguments& arguments) { return lorvane::playCommand(arguments); }},
        {"preview", [](const Arguments& arguments) { return lorvane::previewCommand(arguments); }},
        {"upnp",
         [](const Arguments& arguments) { return lorvane::upnpCommand(arguments, std::cout); }},
        {"library",
         [](const Arguments& arguments) { return lorvane::libraryCommand(arguments, std::cout); }},
        {"streams",
         [](const Arguments& arguments) { return lorvane::streamsCommand(arguments, std::cout); }},
    };
    return table;
}

int help(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        std::cout << kUsage << std::flush;
        return 0;
    }
    const auto found =
        arguments.size() == 1 ? commands().find(arguments.front()) : commands().end();
    if (found == commands().end()) {
        std::cerr << "lorvane help: no command '" << arguments.front() << "' (see 'lorvane help')"
                  << std::endl;
        return 2;
    }
    return found->second({"--help"});
}

}  // namespace

int main(int argc, char** argv) {
    // FFmpeg prints only what is fatal; the engine reports its own failures.
    av_log_set_level(AV_LOG_PANIC);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h")) {
        return help({});
    }
    // No command word: the application itself, with its options and files.
    std::error_code error;
    if (arguments.empty() || arguments.front().rfind("-", 0) == 0 ||
        (!commands().count(arguments.front()) && arguments.front() != "help" &&
         std::filesystem::exists(arguments.front(), error))) {
        return lorvane::applicationCommand(arguments);
    }
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "help") {
        return help(arguments);
    }
    const auto found = commands().find(command);
    if (found == commands().end()) {
        std::cerr << "lorvane: unknown command '" << command << "' (see 'lorvane help')"
                  << std::endl;
        return 2;
    }
    return found->second(arguments);
}
