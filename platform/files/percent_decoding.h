#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorvane {

// `text` with each %XY replaced by its byte; nothing when an escape is malformed.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace lorvane
