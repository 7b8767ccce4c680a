#include "text/subtitle_extensions.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lorvane {

namespace {

constexpr std::array<std::string_view, 23> kSubtitleExtensions = {
    "idx", "sub", "srt", "ssa", "ass", "vtt",   "smi",  "utf", "utf8", "utf-8", "rt", "aqt",
    "txt", "usf", "jss", "cdg", "psb", "mpsub", "mpl2", "pjs", "dks",  "stl",   "sup"};

}  // namespace

bool isSubtitleExtension(const std::string& extension) {
    return std::find(kSubtitleExtensions.begin(), kSubtitleExtensions.end(), extension) !=
           kSubtitleExtensions.end();
}

}  // namespace lorvane
