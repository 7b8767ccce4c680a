#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lorvane {

// What every request handler of one file-manager server shares; read-only while it runs.
struct ServerContext {
    std::string root;                // the Documents folder; client paths are relative to it
    std::string temporaryDirectory;  // uploads land here first
    uint16_t port = 0;               // 0: any free port
    std::string resourceDirectory;   // the web page and the message table
    std::function<void(const std::string&)> onDeleted;
    std::function<void(const std::string&)> onUploaded;
    std::function<void(const std::string&, const std::string&)> onMoved;
};

}  // namespace lorvane
