#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lorvane {

// `lorvane serve [--http=PORT] [--ftp=PORT] [--documents=DIR] [--home DIR] [--events]`: runs
// the HTTP file manager, the FTP server or both until SIGINT or SIGTERM; prints the addresses to
// type once they listen, then, with --events, one line per change a client made.
int serveCommand(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace lorvane
