#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lorvane {

// `lorvane serve [--http=PORT] [--documents=DIR]`: runs the file-manager server until SIGINT or
// SIGTERM; prints the addresses to type once it listens.
int serveCommand(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace lorvane
