#include "app/network_resources.h"

#include <cstdlib>

namespace lorvane {

std::string networkFileManagerResources() {
    if (const char* resources = std::getenv("LORVANE_RESOURCES")) {
        return std::string(resources) + "/NetworkFileManager";
    }
    return LORVANE_RESOURCE_DIR "/NetworkFileManager";
}

}  // namespace lorvane
