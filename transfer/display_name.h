#pragma once

#include <optional>
#include <string>

namespace lorvane {

// File names are bytes; clients see UTF-8. A stored name that is valid UTF-8 is shown as it
// is. In any other name each byte that is not part of a valid UTF-8 sequence is shown as the
// Latin-1 letter with its number (0xE9 as "é"), which also reads right for the common case of
// names written in Latin-1.
bool isValidUtf8(const std::string& name);
std::string displayName(const std::string& name);

// The one entry of `folder` that is not valid UTF-8 and is shown as `shown`; nothing when there
// is none or more than one.
std::optional<std::string> storedNameShownAs(const std::string& folder, const std::string& shown);

}  // namespace lorvane
