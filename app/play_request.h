#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/media_file.h"

namespace lorvane {

// What the player is to play for a chosen item: the record to start with, the list and how to
// step through it.
struct PlayRequest {
    std::shared_ptr<MediaFile> current;
    std::vector<std::shared_ptr<MediaFile>> files;
    int repeatMode = 0;
    bool randomShuffle = false;
};

// The record of a path (as the store has it).
using RecordLookup = std::function<std::shared_ptr<MediaFile>(const std::string& path)>;

// Songs repeat and shuffle as the preferences say; anything else plays straight through.
PlayRequest makePlayRequest(std::shared_ptr<MediaFile> current,
                            std::vector<std::shared_ptr<MediaFile>> files);

// The request for an item chosen in a folder list. `sameTypeFiles` are the folder's records of
// the item's own media type, in list order. A CUE sheet plays the audio files it names (matched
// by name without extension among the sheet's folder's entries), an M3U list the audio files it
// names (see resolveM3uEntry). Nothing when a playlist finds no audio file. The entries of a list
// that name no file go to `missing` (as written), for the user to be told.
std::optional<PlayRequest> playRequestForItem(
    const std::shared_ptr<MediaFile>& item,
    const std::vector<std::shared_ptr<MediaFile>>& sameTypeFiles, const RecordLookup& lookup,
    std::vector<std::string>* missing = nullptr);

// The audio records a CUE sheet's FILE lines name, in sheet order.
std::vector<std::shared_ptr<MediaFile>> cueSheetFiles(const std::string& sheetPath,
                                                      const RecordLookup& lookup);
// The audio records an M3U list names, in list order; entries naming no file go to `missing`.
std::vector<std::shared_ptr<MediaFile>> m3uFiles(const std::string& listPath,
                                                 const RecordLookup& lookup,
                                                 std::vector<std::string>* missing = nullptr);

}  // namespace lorvane
