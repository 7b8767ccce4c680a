/*
 * Reads a CUE sheet line by line into files and their tracks, from disk or from memory. Texts stay
 * in their raw bytes during the reading, because the character set is detected from all of them
 * together and only then applied to each.
 */
#include "engine/cue_sheet.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "text/charset.h"

namespace lorvane {

namespace {

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool startsWith(const std::string& line, const char* keyword) {
    return line.rfind(keyword, 0) == 0;
}

// The text between the line's first and last double quote.
std::string quotedValue(const std::string& line) {
    const auto first = line.find('"');
    const auto last = line.rfind('"');
    // Two quotes with nothing between them, or a single one, give an empty value. In TITLE "A" the
    // quotes are at 6 and 8, which just passes and yields A.
    if (first == std::string::npos || last < first + 2) {
        return {};
    }
    return line.substr(first + 1, last - first - 1);
}

// Expects a line that starts with INDEX. Returns seconds, -1 for an index to ignore, or 0 when the
// time cannot be read.
double indexStart(const std::string& line) {
    std::string rest = trim(line.substr(5));
    if (rest.find("01") == std::string::npos) {
        return -1;  // not a start index
    }
    rest = trim(rest.substr(std::min<std::size_t>(2, rest.size())));
    int minutes = 0, seconds = 0, frames = 0;
    if (std::sscanf(rest.c_str(), "%d:%d:%d", &minutes, &seconds, &frames) != 3) {
        return 0;
    }
    // CUE times count 75 frames to a second: 03:25:45 gives 45 / 75 + 25 + 180 = 205.6 seconds.
    return frames / 75.0 + seconds + 60.0 * minutes;
}

std::shared_ptr<CueSheet> parse(std::istream& input) {
    auto sheet = std::make_shared<CueSheet>();
    CueFileEntry* file = nullptr;
    CueTrackEntry* track = nullptr;
    std::string collected;  // every text, for detecting the sheet's character set
    std::string line;
    while (std::getline(input, line)) {
        // Also removes the carriage return that getline leaves on lines with Windows endings.
        line = trim(line);
        const std::string value = quotedValue(line);
        if (startsWith(line, "TITLE") || startsWith(line, "PERFORMER")) {
            const bool title = startsWith(line, "TITLE");
            // Before the first FILE a text belongs to the sheet, after a TRACK to that track.
            // Between a FILE and its first TRACK the target stays null and the text is dropped.
            std::string* target = nullptr;
            if (!file) {
                target = title ? &sheet->title : &sheet->performer;
            } else if (track) {
                target = title ? &track->title : &track->performer;
            }
            if (target) {
                *target = value;
                collected += value;
            }
        } else if (startsWith(line, "FILE")) {
            sheet->files.push_back({value, {}});
            // Taken anew after each push_back, which may move the elements. The track is reset so
            // that later lines cannot change one of the previous file.
            file = &sheet->files.back();
            track = nullptr;
            collected += value;
        } else if (startsWith(line, "TRACK")) {
            if (file) {
                file->tracks.emplace_back();
                track = &file->tracks.back();
            }
        } else if (startsWith(line, "INDEX") && track) {
            const double start = indexStart(line);
            if (start >= 0) {
                track->start = start;
            }
        }
    }
    const std::string charset = detectCharset(collected);
    const auto utf8 = [&charset](std::string& text) {
        if (!text.empty()) {
            text = convertToUTF8(text, charset);
        }
    };
    utf8(sheet->title);
    utf8(sheet->performer);
    for (auto& entry : sheet->files) {
        utf8(entry.name);
        for (auto& t : entry.tracks) {
            utf8(t.title);
            utf8(t.performer);
        }
    }
    return sheet;
}

}  // namespace

std::shared_ptr<CueSheet> CueSheet::parseFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    return parse(file);
}

std::shared_ptr<CueSheet> CueSheet::parseText(const std::string& text) {
    std::istringstream stream(text);
    return parse(stream);
}

}  // namespace lorvane
