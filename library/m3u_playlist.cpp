#include "library/m3u_playlist.h"

#include <filesystem>

#include "subtitles/charset.h"

namespace lorvane {

std::vector<std::string> readM3uEntries(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::string joined;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        auto end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(start, end - start);
        // The carriage return goes first, so that a CRLF file's blank lines are blank too.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!line.empty() && line.front() != '#') {
            lines.push_back(line);
            joined.append(line).append(1, '\n');
        }
        start = end + 1;
    }
    const std::string charset = detectCharset(joined);
    std::vector<std::string> entries;
    for (const auto line : lines) {
        std::string entry = convertToUTF8(line, charset);
        // A line that converts to nothing names no file.
        if (!entry.empty()) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

}  // namespace

std::string resolveM3uEntry(const std::string& listPath, const std::string& entry) {
    namespace fs = std::filesystem;
    std::string name = entry;
    constexpr std::string_view kFileScheme = "file://";
    if (name.rfind(kFileScheme, 0) == 0) {
        // file:///path, or file://localhost/path.
        std::string_view rest = std::string_view(name).substr(kFileScheme.size());
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) {
            return entry;
        }
        name = percentDecoded(rest.substr(slash));
    } else if (name.find("://") != std::string::npos) {
        return entry;
    }
    fs::path path(name);
    if (path.is_relative()) {
        path = fs::path(listPath).parent_path() / path;
    }
    return path.lexically_normal().string();
}

}  // namespace lorvane
