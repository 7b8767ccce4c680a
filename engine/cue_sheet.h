#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lorvane {

struct CueTrackEntry {
    std::string title;
    std::string performer;
    double start = 0;  // seconds from the start of the file
};

struct CueFileEntry {
    std::string name;  // as written after FILE
    std::vector<CueTrackEntry> tracks;
};

// A CUE sheet: the tracks of one or more long audio files. Its texts are UTF-8, converted from
// whatever character set the sheet was written in.
struct CueSheet {
    std::string title;
    std::string performer;
    std::vector<CueFileEntry> files;

    // From a file; empty when it cannot be opened.
    static std::shared_ptr<CueSheet> parseFile(const std::string& path);
    // From text held in memory (an embedded "cuesheet" tag).
    static std::shared_ptr<CueSheet> parseText(const std::string& text);
};

}  // namespace lorvane
