#include <iostream>
#include <string>
#include <vector>

#include "app/command_module.h"
#include "app/command_usage.h"

// The program answers `help` itself and hands every other command to the module that holds it
// (command_module.h).
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string word = arguments.empty() ? std::string() : arguments.front();
    if (word == "--help" || word == "-h" || (word == "help" && arguments.size() == 1)) {
        std::cout << lorvane::kCommandUsage << std::flush;
        return 0;
    }
    const bool core = word == "probe" || word == "analyze" ||
                      (word == "help" && arguments.size() == 2 &&
                       (arguments[1] == "probe" || arguments[1] == "analyze"));
    return core ? lorvane::runInCoreModule(arguments) : lorvane::runInCommandModule(arguments);
}
