#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorvane {

// {"result":R,"message":"M"|"message": null,"data":D|null} with exactly that spacing.
std::string jsonReply(bool result, const std::optional<std::string>& message,
                      const std::optional<std::string>& data);

// `text` escaped for the inside of a JSON string (jsonStringContent).
std::string jsonEscaped(std::string_view text);

}  // namespace lorvane
