// M3U lists come from other players and web sites, in any character set and line convention.

#include "fuzz_checks.h"
#include "library/m3u_playlist.h"

using lorvane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    for (const auto& entry : lorvane::readM3uEntries(lorvane::fuzz::bytesOf(data, size))) {
        require(!entry.empty(), "entries are not empty");
        require(lorvane::fuzz::isUtf8(entry), "entries are UTF-8");
    }
    return 0;
}
