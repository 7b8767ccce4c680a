// The entry of the core module: the commands that need only the engine and the library, so that
// they start without the screens, the sound devices or the system player (command_module.h).
#include <iostream>
#include <string>
#include <vector>

#include "app/analyze_command.h"
#include "app/command_module.h"
#include "app/probe_command.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using Arguments = std::vector<std::string>;

// `probe --backend` asks the system player, which lives in the command module.
int probeBackendInModule(const std::string& path, std::ostream&) {
    std::cout << std::flush;
    return lorvane::runInCommandModule({"probe", "--backend", "--", path});
}

int run(const Arguments& arguments) {
    const std::string& word = arguments.front();
    const Arguments rest(arguments.begin() + 1, arguments.end());
    if (word == "help") {
        return run({rest.at(0), "--help"});
    }
    if (word == "probe") {
        return lorvane::probeCommand(rest, std::cout, probeBackendInModule);
    }
    return lorvane::analyzeCommand(rest, std::cout);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int lorvane_core_module_main(int argc,
                                                                               char** argv) {
    // FFmpeg prints only what is fatal; the engine reports its own failures.
    av_log_set_level(AV_LOG_PANIC);
    return run(Arguments(argv + 1, argv + argc));
}
