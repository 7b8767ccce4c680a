#include "transfer/json_reply.h"

#include "transfer/json_text.h"

namespace lorvane {

std::string jsonEscaped(std::string_view text) {
    return jsonStringContent(text);
}

std::string jsonReply(bool result, const std::optional<std::string>& message,
                      const std::optional<std::string>& data) {
    std::string reply = std::string("{\"result\":") + (result ? "true" : "false") + ",";
    reply += message ? "\"message\":\"" + jsonEscaped(*message) + "\"," : "\"message\": null,";
    reply += "\"data\":" + data.value_or("null") + "}";
    return reply;
}

}  // namespace lorvane
