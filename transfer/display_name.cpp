#include "transfer/display_name.h"

#include <dirent.h>

#include <cstring>
#include <memory>

namespace lorvane {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 (overlong forms, surrogates and code
// points past U+10FFFF are not valid).
std::size_t sequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

bool isValidUtf8(const std::string& name) {
    for (std::size_t at = 0; at < name.size();) {
        const auto length = sequenceLength(name, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string displayName(const std::string& name) {
    std::string shown;
    shown.reserve(name.size() + 8);
    for (std::size_t at = 0; at < name.size();) {
        const auto length = sequenceLength(name, at);
        if (length > 0) {
            shown.append(name, at, length);
            at += length;
        } else {
            const auto byte = static_cast<unsigned char>(name[at++]);
            shown += static_cast<char>(0xC0 | (byte >> 6));
            shown += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return shown;
}

std::optional<std::string> storedNameShownAs(const std::string& folder, const std::string& shown) {
    // Only names holding a letter from U+0080 to U+00FF can stand for a stored name.
    if (shown.find('\xC2') == std::string::npos && shown.find('\xC3') == std::string::npos) {
        return std::nullopt;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
    if (!entries) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (!isValidUtf8(name) && displayName(name) == shown) {
            if (found) {
                return std::nullopt;  // two stored names look alike: neither is meant surely
            }
            found = name;
        }
    }
    return found;
}

}  // namespace lorvane
