#include "backends/media_location.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace lorvane {

namespace {

constexpr char kLibraryScheme[] = "ipod-library://";

}  // namespace

bool isLibraryKey(const std::string& key) {
    return key.rfind(kLibraryScheme, 0) == 0;
}

std::string libraryKeyPath(const std::string& key) {
    return key;
}

std::string mediaLocation(const std::string& key) {
    if (std::filesystem::path(key).extension() == ".stream") {
        std::ifstream file(key, std::ios::binary);
        std::string address{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // Saved addresses may end with a line break.
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) {
            address.pop_back();
        }
        return address;
    }
    if (isLibraryKey(key)) {
        return libraryKeyPath(key);
    }
    return key;
}

}  // namespace lorvane
