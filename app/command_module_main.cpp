// The entry of the module that holds every command; the program loads it for the commands that
// need more than the engine and the library (see command_module.h).
#include <string>
#include <vector>

#include "app/commands.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" __attribute__((visibility("default"))) int lorvane_module_main(int argc, char** argv) {
    // FFmpeg prints only what is fatal; the engine reports its own failures.
    av_log_set_level(AV_LOG_PANIC);
    return lorvane::runCommands(std::vector<std::string>(argv + 1, argv + argc));
}
