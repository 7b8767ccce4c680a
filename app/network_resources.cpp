#include "app/network_resources.h"

#include <cstdlib>
#include <filesystem>

namespace lorvane {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPageFolder = "NetworkFileManager";

}  // namespace

std::string resourceFolder() {
    if (const char* resources = std::getenv("LORVANE_RESOURCES"); resources && *resources) {
        return resources;
    }
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    for (fs::path folder = program.parent_path(); !error && !folder.empty();
         folder = folder.parent_path()) {
        const fs::path candidate = folder / "share" / "lorvane";
        std::error_code missing;
        if (fs::is_directory(candidate / kPageFolder, missing)) {
            return candidate.string();
        }
        if (folder == folder.root_path()) {
            break;
        }
    }
    // Where the installation puts it; never empty, since the HTTP server joins this folder with
    // the paths it is asked for.
    return LORVANE_INSTALLED_RESOURCES;
}

std::string networkFileManagerResources() {
    const std::string folder = resourceFolder();
    return folder.empty() ? std::string() : (fs::path(folder) / kPageFolder).string();
}

}  // namespace lorvane
