#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/analyze_command.h"
#include "app/command_module.h"
#include "app/command_usage.h"
#include "app/probe_command.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using Arguments = std::vector<std::string>;

// `probe --backend` asks the system player, which lives in the module.
int probeBackendInModule(const std::string& path, std::ostream&) {
    std::cout << std::flush;
    return lorvane::runInCommandModule({"probe", "--backend", "--", path});
}

// The commands that need only the engine and the library run here; empty for the others.
std::optional<int> runHere(const Arguments& arguments) {
    if (arguments.empty()) {
        return std::nullopt;
    }
    const std::string& word = arguments.front();
    const Arguments rest(arguments.begin() + 1, arguments.end());
    if (word == "--help" || word == "-h" || (word == "help" && rest.empty())) {
        std::cout << lorvane::kCommandUsage << std::flush;
        return 0;
    }
    if (word == "help" && rest.size() == 1 && (rest[0] == "probe" || rest[0] == "analyze")) {
        return runHere({rest[0], "--help"});
    }
    if (word == "probe") {
        return lorvane::probeCommand(rest, std::cout, probeBackendInModule);
    }
    if (word == "analyze") {
        return lorvane::analyzeCommand(rest, std::cout);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // FFmpeg prints only what is fatal; the engine reports its own failures.
    av_log_set_level(AV_LOG_PANIC);
    const Arguments arguments(argv + 1, argv + argc);
    if (const auto status = runHere(arguments)) {
        return *status;
    }
    return lorvane::runInCommandModule(arguments);
}
