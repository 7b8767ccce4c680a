#include "library/m3u_playlist.h"

#include <filesystem>

#include "platform/files/percent_decoding.h"
#include "text/charset.h"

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
        name = percentDecoded(rest.substr(slash)).value_or(std::string(rest.substr(slash)));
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
