#pragma once

#include <string>
#include <vector>

namespace lorvane {

// Runs `arguments` (the program's, after its name) in the module that holds every command, with
// the screens, the sound devices, the system player and the servers: loaded only by the
// commands that need it, so that the others start without those libraries. The status of the
// command, or 1 when the module cannot be loaded.
int runInCommandModule(const std::vector<std::string>& arguments);

}  // namespace lorvane
