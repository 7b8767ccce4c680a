#pragma once

// Subtitle files written by tests, and the log `lorvane play --sub-log` writes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lorvane::test {

struct Cue {
    int64_t start;  // ms
    int64_t end;    // ms
    std::string text;
};

inline std::string srtTime(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld",
                  static_cast<long long>(ms / 3'600'000), static_cast<long long>(ms / 60'000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

inline std::string srtText(const std::vector<Cue>& cues) {
    std::string text;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        text += std::to_string(i + 1) + "\n" + srtTime(cues[i].start) + " --> " +
                srtTime(cues[i].end) + "\n" + cues[i].text + "\n\n";
    }
    return text;
}

// One line of the subtitle log: the picture on screen (ns), "show" or "hide", and the text.
struct SubtitleLogRow {
    int64_t picture;
    std::string event;
    std::string text;
};

// Reads `picture,event,"text"` lines, where a text may hold line feeds and doubled quotes.
inline std::vector<SubtitleLogRow> readSubtitleLog(const std::filesystem::path& path) {
    std::vector<SubtitleLogRow> rows;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        while (std::count(line.begin(), line.end(), '"') % 2 == 1 && file) {
            std::string more;
            std::getline(file, more);
            line += "\n" + more;
        }
        const auto first = line.find(',');
        const auto second = line.find(',', first + 1);
        std::string text = line.substr(second + 2, line.size() - second - 3);
        for (auto at = text.find("\"\""); at != std::string::npos; at = text.find("\"\"", at + 1)) {
            text.erase(at, 1);
        }
        rows.push_back(
            {std::stoll(line.substr(0, first)), line.substr(first + 1, second - first - 1), text});
    }
    return rows;
}

}  // namespace lorvane::test
