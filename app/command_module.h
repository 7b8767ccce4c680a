#pragma once

#include <string>
#include <vector>

namespace lorvane {

// The program itself links no media, screen or network library, so that `lorvane help` and a
// command's usage start at once. Its commands live in two modules beside it, loaded on demand:
// the core module (the engine and the library: `probe`, `analyze`) and the command module (every
// other command and the application, with the screens, the sound devices, the system player and
// the servers).

// Runs `arguments` (the program's, after its name) in the core module; the command's status, or 1
// when the module cannot be loaded.
int runInCoreModule(const std::vector<std::string>& arguments);

// Runs `arguments` in the command module; the command's status, or 1 when it cannot be loaded.
int runInCommandModule(const std::vector<std::string>& arguments);

}  // namespace lorvane
