#include "transfer/json_reply.h"

#include <cstdio>

namespace lorvane {

std::string jsonEscaped(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            result += '\\';
            result += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            result += escape;
        } else {
            result += c;
        }
    }
    return result;
}

std::string jsonReply(bool result, const std::optional<std::string>& message,
                      const std::optional<std::string>& data) {
    std::string reply = std::string("{\"result\":") + (result ? "true" : "false") + ",";
    reply += message ? "\"message\":\"" + jsonEscaped(*message) + "\"," : "\"message\": null,";
    reply += "\"data\":" + data.value_or("null") + "}";
    return reply;
}

}  // namespace lorvane
