/*
 * Chooses what to play by the key's form; a stream file that yields no address gives an empty
 * string, which callers must expect.
 */
#include "backends/media_location.h"

#include <filesystem>

#include "library/device_library.h"
#include "library/stream_store.h"

namespace lorvane {

std::string mediaLocation(const std::string& key, const LibraryKeyResolver& resolver) {
    if (std::filesystem::path(key).extension() == ".stream") {
        return StreamStore::readAddress(key).value_or(std::string());
    }
    if (isDeviceLibraryKey(key) && resolver) {
        return resolver(key).value_or(key);
    }
    return key;
}

}  // namespace lorvane
