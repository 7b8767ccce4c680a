#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lorvane {

// Turns a device-library key ("ipod-library://item/ID") into the file behind it; nothing when
// the key is unknown.
using LibraryKeyResolver = std::function<std::optional<std::string>(const std::string& key)>;

// Where a record's key is played from: the address inside a ".stream" file, the file behind a
// device-library key (the key itself when it cannot be resolved, which then fails to load), or
// else the key itself.
std::string mediaLocation(const std::string& key, const LibraryKeyResolver& resolver = {});

}  // namespace lorvane
