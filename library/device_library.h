#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/media_file.h"

namespace lorvane {

class DeviceLibraryIndex;

// The user's own media library (the desktop's Music and Videos folders), as a phone's media
// library would offer it: movies, and albums of songs. Items are keyed "ipod-library://item/ID",
// ID being stable for a path, and the keys are written to an index so that any part of the
// application (the player, `lorvane play`) can turn a key back into the file. No Qt here.
class DeviceLibrary {
  public:
    struct Item {
        std::string key;    // "ipod-library://item/ID"
        std::string path;   // absolute
        std::string title;  // the title tag, else the file name without its extension
        uint64_t size = 0;
        int64_t modified = 0;  // the file's modification time, to notice a change
    };

    struct Album {
        std::string title;  // the album tag of its first item, else that item's folder name
        std::vector<Item> items;
    };

    DeviceLibrary(std::string musicFolder, std::string videosFolder,
                  std::shared_ptr<DeviceLibraryIndex> index);

    // Video files under the Videos folder, in path order.
    std::vector<Item> movies() const;
    // Songs under the Music folder, grouped by album tag (songs without one by folder), albums
    // in title order, songs by track number, then path.
    std::vector<Album> albums() const;

    // The first analysis of an item's record, as the library screens make it: a movie gets kind
    // 3, title, duration, picture size and codecs; a song kind 2, title, artist, album, track
    // number and count, duration, audio codec and its artwork (else the cover beside it). Codecs
    // are named as for the files in Documents ("h264", "aac"), so an item reads alike anywhere.
    static void analyzeMovie(const Item& item, MediaFile& record);
    static void analyzeSong(const Item& item, MediaFile& record);

  private:
    struct Tags {
        std::string title;
        std::string album;
        int track = 0;
    };

    std::vector<Item> scan(const std::string& folder, bool video) const;
    // The header tags of each item, read again only where the index holds none for the file's
    // present size and modification time.
    std::vector<Tags> tagsOf(const std::vector<Item>& items) const;

    const std::string musicFolder_;
    const std::string videosFolder_;
    const std::shared_ptr<DeviceLibraryIndex> index_;
};

// The ID of the item at `absolutePath`: the first 8 bytes of the SHA-256 of the path, read
// big-endian.
uint64_t deviceLibraryItemId(const std::string& absolutePath);
// What every item key starts with; the decimal ID follows.
inline constexpr std::string_view kDeviceLibraryKeyPrefix = "ipod-library://item/";
std::string deviceLibraryKey(uint64_t id);
bool isDeviceLibraryKey(const std::string& text);

}  // namespace lorvane
