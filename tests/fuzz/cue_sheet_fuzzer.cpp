// CUE sheets arrive beside albums and inside tags, written by any tool in any character set.

#include <string>

#include "engine/cue_sheet.h"
#include "fuzz_checks.h"

using lorvane::fuzz::isUtf8;
using lorvane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto sheet =
        lorvane::CueSheet::parseText(std::string(lorvane::fuzz::bytesOf(data, size)));
    // Size 0 is not skipped above, so even empty input has to give a sheet; the checks below
    // dereference it.
    require(sheet != nullptr, "text always gives a sheet");
    require(isUtf8(sheet->title) && isUtf8(sheet->performer), "sheet texts are UTF-8");
    // No files, or a file without tracks, is accepted: the loops then check nothing.
    for (const auto& file : sheet->files) {
        require(isUtf8(file.name), "file names are UTF-8");
        for (const auto& track : file.tracks) {
            require(isUtf8(track.title) && isUtf8(track.performer), "track texts are UTF-8");
            // Zero passes, as for a track that begins with its file; a negative start fails.
            require(track.start >= 0, "tracks start at or after the file's start");
        }
    }
    return 0;
}
