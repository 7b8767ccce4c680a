/*
 * Sends the program's arguments either to one command's function or to the application. The first
 * argument decides: a help flag, another option, a command word, a file that exists, or an unknown
 * word, tested in that order. One table of commands serves both the dispatch and the help, so a
 * command added to it gets `lorvane help NAME` as well.
 */
#include "app/commands.h"

#include <filesystem>
#include <iostream>
#include <map>

#include "app/analyze_command.h"
#include "app/application_command.h"
#include "app/command_usage.h"
#include "app/library_command.h"
#include "app/play_command.h"
#include "app/preview_command.h"
#include "app/probe_command.h"
#include "app/serve_command.h"
#include "app/streams_command.h"
#include "app/upnp_command.h"

namespace lorvane {

namespace {

using Arguments = std::vector<std::string>;
using Command = int (*)(const Arguments&);

// Each command's entry, with standard output where it prints its results.
const std::map<std::string, Command>& commands() {
    // Built on the first call and shared afterwards. The lambdas capture nothing, so they convert
    // to the plain pointers of Command, and they bring functions with different parameters to one
    // signature.
    static const std::map<std::string, Command> table = {
        {"probe", [](const Arguments& arguments) { return probeCommand(arguments, std::cout); }},
        {"serve", [](const Arguments& arguments) { return serveCommand(arguments, std::cout); }},
        {"analyze",
         [](const Arguments& arguments) { return analyzeCommand(arguments, std::cout); }},
        {"play", [](const Arguments& arguments) { return playCommand(arguments); }},
        {"preview", [](const Arguments& arguments) { return previewCommand(arguments); }},
        {"upnp", [](const Arguments& arguments) { return upnpCommand(arguments, std::cout); }},
        {"library",
         [](const Arguments& arguments) { return libraryCommand(arguments, std::cout); }},
        {"streams",
         [](const Arguments& arguments) { return streamsCommand(arguments, std::cout); }},
    };
    return table;
}

int help(const Arguments& arguments) {
    if (arguments.empty()) {
        std::cout << kCommandUsage << std::flush;
        return 0;
    }
    const auto found =
        arguments.size() == 1 ? commands().find(arguments.front()) : commands().end();
    if (found == commands().end()) {
        return unknownHelpTopic(arguments.front());
    }
    // A command describes its own options: `lorvane help probe` runs the same function as `lorvane
    // probe --help`.
    return found->second({"--help"});
}

}  // namespace

int runCommands(const std::vector<std::string>& programArguments) {
    Arguments arguments = programArguments;
    if (!arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h")) {
        return help({});
    }
    // No command word: the application itself, with its options and files.
    std::error_code error;
    // The test for no arguments comes first because front() needs an element. A command word wins
    // over a file of the same name: with a file called probe in the current folder, `lorvane
    // probe` runs the command and `lorvane ./probe` opens the file. The `error` overload of
    // exists() reports a failure as false instead of throwing.
    if (arguments.empty() || arguments.front().rfind("-", 0) == 0 ||
        (!commands().count(arguments.front()) && arguments.front() != "help" &&
         std::filesystem::exists(arguments.front(), error))) {
        return applicationCommand(arguments);
    }
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "help") {
        return help(arguments);
    }
    const auto found = commands().find(command);
    if (found == commands().end()) {
        return unknownCommand(command);
    }
    return found->second(arguments);
}

}  // namespace lorvane
