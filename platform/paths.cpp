#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>

namespace lorvane {

namespace {

std::string chosenHome(const std::string& override) {
    namespace fs = std::filesystem;
    if (!override.empty()) {
        return override;
    }
    if (const char* home = std::getenv("LORVANE_HOME"); home && *home) {
        return home;
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        return (fs::path(data) / "lorvane").string();
    }
    const char* user = std::getenv("HOME");
    return (fs::path(user && *user ? user : "/tmp") / ".local/share/lorvane").string();
}

}  // namespace

Paths::Paths(const std::string& override) {
    std::string home = std::filesystem::absolute(chosenHome(override)).lexically_normal().string();
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    home_ = home;
}

}  // namespace lorvane
