#include "backends/media_location.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "library/device_library.h"

namespace lorvane {

std::string mediaLocation(const std::string& key, const LibraryKeyResolver& resolver) {
    if (std::filesystem::path(key).extension() == ".stream") {
        std::ifstream file(key, std::ios::binary);
        std::string address{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // Saved addresses may end with a line break.
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) {
            address.pop_back();
        }
        return address;
    }
    if (isDeviceLibraryKey(key) && resolver) {
        return resolver(key).value_or(key);
    }
    return key;
}

}  // namespace lorvane
