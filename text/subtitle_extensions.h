#pragma once

#include <string>

namespace lorvane {

// Whether `extension` (without the dot, case-sensitive) is one of the subtitle file extensions:
// the one list that decides which files beside a movie are its subtitles, and which local files
// are subtitle text to be read from their byte-order mark.
bool isSubtitleExtension(const std::string& extension);

}  // namespace lorvane
