#pragma once

#include <string>

namespace lorvane {

// Where a record's key is played from: the address inside a ".stream" file, the file behind a
// device-library key ("ipod-library://..."), or else the key itself.
std::string mediaLocation(const std::string& key);

// The one place a device-library key becomes a file path. Keys it cannot resolve stay as they
// are (and then fail to load).
std::string libraryKeyPath(const std::string& key);

bool isLibraryKey(const std::string& key);

}  // namespace lorvane
