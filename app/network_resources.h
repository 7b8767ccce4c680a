#pragma once

#include <string>

namespace lorvane {

// The folder of the program's data files: $LORVANE_RESOURCES when set, else the nearest
// share/lorvane above the executable: PREFIX/share/lorvane for PREFIX/bin/lorvane once
// installed, the build tree's own share/lorvane for the programs it makes; else the installation
// prefix's share/lorvane, so that it is never empty.
std::string resourceFolder();

// The folder with the file manager's web page and the HTTP server's messages, inside it.
std::string networkFileManagerResources();

}  // namespace lorvane
