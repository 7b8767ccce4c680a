#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lorvane {

class Database;
class PlayList;
struct MediaFile;
struct PlayOptions;

// True for a network address rather than a file.
bool isUrl(const std::string& source);

// The records of the sources, and where the items of the source to start with begin.
struct PlayRecords {
    std::vector<std::shared_ptr<MediaFile>> files;
    std::size_t current = 0;
};

// The library's record of each source, analysed where the library does not know it yet. A
// playlist or CUE sheet stands for the songs it names, as when it is chosen in the file manager;
// one that names none stays, to be reported as not playable.
PlayRecords makeRecords(const PlayOptions& options, Database& database,
                        const std::string& libraryIndex);

// The list to play, with repeat and shuffle as the file manager chooses them: the preferences
// for songs, off for anything else; the options win.
std::shared_ptr<PlayList> makePlayList(const PlayRecords& records, const PlayOptions& options);

}  // namespace lorvane
