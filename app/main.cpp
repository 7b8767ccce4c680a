#include <filesystem>
#include <iostream>
#include <set>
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

void printUsage() {
    std::cerr << "usage: lorvane [--home DIR] [--screenshot=PNG] [FILE...]\n"
                 "       lorvane probe [--backend] FILE\n"
                 "       lorvane analyze [--preview=DIR] [--home DIR] "
                 "FILE|URL|ipod-library://item/ID...\n"
                 "       lorvane serve [--http=PORT] [--ftp=PORT] [--documents=DIR] [--home DIR]"
                 " [--events] [--publish]\n"
                 "       lorvane preview FILE --position=FRACTION --out=PNG\n"
                 "       lorvane play FILE|URL|ipod-library://item/ID... "
                 "[--audio-out=device|null|PATH.wav]"
                 " [--video-out=window|null]\n"
                 "                    [--repeat=none|all|one] [--shuffle] [--current=N]"
                 " [--home=DIR] [--events=PATH]\n"
                 "                    [--start=FRACTION] [--eq=PRESET|g1,...,g10]"
                 " [--sync-log=PATH.csv]\n"
                 "                    [--sub=N] [--list-subs] [--sub-log=PATH.csv]"
                 " [--screenshot=PNG --quit-after=SECONDS]\n"
                 "                    [--backend=auto|engine|system]\n"
                 "       lorvane streams list|add TITLE URL|change OLD NEW URL|remove TITLE"
                 " [--home DIR]\n"
                 "       lorvane library movies|albums|album NAME [--music=DIR] [--videos=DIR]"
                 " [--home DIR]\n"
                 "       lorvane upnp servers [--wait=SECONDS] [--home DIR]\n"
                 "       lorvane upnp browse DESCRIPTION_URL [PATH] [--home DIR]"
              << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    // FFmpeg prints only what is fatal; the engine reports its own failures.
    av_log_set_level(AV_LOG_PANIC);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // No command word: the application itself, with its options and files.
    const std::set<std::string> commands = {"probe",   "serve",   "analyze", "play",
                                            "preview", "streams", "library", "upnp"};
    std::error_code error;
    if (arguments.empty() || arguments.front().rfind("-", 0) == 0 ||
        (!commands.count(arguments.front()) && std::filesystem::exists(arguments.front(), error))) {
        if (!arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h")) {
            printUsage();
            return 0;
        }
        return lorvane::applicationCommand(arguments);
    }
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "probe") {
        return lorvane::probeCommand(arguments, std::cout);
    }
    if (command == "serve") {
        return lorvane::serveCommand(arguments, std::cout);
    }
    if (command == "analyze") {
        return lorvane::analyzeCommand(arguments, std::cout);
    }
    if (command == "play") {
        return lorvane::playCommand(arguments);
    }
    if (command == "preview") {
        return lorvane::previewCommand(arguments);
    }
    if (command == "upnp") {
        return lorvane::upnpCommand(arguments, std::cout);
    }
    if (command == "library") {
        return lorvane::libraryCommand(arguments, std::cout);
    }
    if (command == "streams") {
        return lorvane::streamsCommand(arguments, std::cout);
    }
    std::cerr << "lorvane: unknown command '" << command << "'" << std::endl;
    printUsage();
    return 2;
}
