#pragma once

#include <string>

namespace lorvane {

// The folder with the file manager's web page and the HTTP server's messages: the installed
// resources, or $LORVANE_RESOURCES/NetworkFileManager when set.
std::string networkFileManagerResources();

}  // namespace lorvane
