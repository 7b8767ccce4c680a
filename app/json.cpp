/*
 * Builds a quoted JSON string byte by byte: quotes, backslashes and control characters are
 * escaped, other bytes, those of UTF-8 sequences included, are copied unchanged.
 */
#include "app/json.h"

#include <cstdio>

namespace lorvane {

std::string jsonString(std::string_view text) {
    std::string result = "\"";
    for (const char c : text) {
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
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    result += escape;
                } else {
                    result += c;
                }
        }
    }
    return result + "\"";
}

}  // namespace lorvane
