#include "transfer/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "transfer/display_name.h"

namespace lorvane {

std::string jsonStringContent(std::string_view text) {
    const std::string shown = displayName(std::string(text));
    std::string result;
    result.reserve(shown.size());
    for (const char c : shown) {
        switch (c) {
            case '"':
                result += "\\\"";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    result += escape;
                } else {
                    result += c;
                }
        }
    }
    return result;
}

std::string jsonString(std::string_view text) {
    return "\"" + jsonStringContent(text) + "\"";
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

JsonWriter& JsonWriter::raw(std::string_view key, std::string_view json) {
    if (text_.size() > 1) {
        text_ += ',';
    }
    if (close_ == '}') {
        text_ += jsonString(key);
        text_ += ':';
    }
    text_ += json;
    return *this;
}

}  // namespace lorvane
