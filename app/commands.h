#pragma once

#include <string>
#include <vector>

namespace lorvane {

// Every command of `lorvane`, and the application itself without a command word: runs the
// command `arguments` name (the program's arguments, after its name) and returns its status.
int runCommands(const std::vector<std::string>& arguments);

}  // namespace lorvane
