#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace lorvane {

// What a listing of the Music or Videos folder reads from a file's header, kept with the size and
// modification time it was read at, so that a later listing reads again only what changed.
struct DeviceLibraryTags {
    uint64_t size = 0;
    int64_t modified = 0;  // ns since the epoch
    std::string title;
    std::string album;
    int track = 0;
};

// Device-library IDs and their files, and the tags last read from each file. Kept in a SQLite
// file of its own next to the media database: it only mirrors the Music and Videos folders and
// can be rebuilt from them at any time, so it stays out of the media database's schema and its
// upgrade steps. Several processes may use one index at once (SQLite locks the file).
// Thread-safe.
class DeviceLibraryIndex {
  public:
    explicit DeviceLibraryIndex(std::string path);
    ~DeviceLibraryIndex();
    DeviceLibraryIndex(const DeviceLibraryIndex&) = delete;
    DeviceLibraryIndex& operator=(const DeviceLibraryIndex&) = delete;

    // The index file for a media database at `databasePath` (same folder).
    static std::string pathNextTo(const std::string& databasePath);

    void add(uint64_t id, const std::string& path);
    // Many items in one write.
    void add(const std::vector<std::pair<uint64_t, std::string>>& items);
    std::optional<std::string> pathOf(uint64_t id);

    // Every file's stored tags, by path.
    std::unordered_map<std::string, DeviceLibraryTags> tags();
    // Stores the tags of these files, in one write.
    void storeTags(const std::vector<std::pair<std::string, DeviceLibraryTags>>& files);

  private:
    std::mutex lock_;  // guards db_
    sqlite3* db_ = nullptr;
};

// The file of an "ipod-library://item/ID" key, looked up in the index at `indexPath`; nothing for
// an unknown ID or a text that is not such a key.
std::optional<std::string> resolveDeviceLibraryKey(const std::string& key,
                                                   const std::string& indexPath);

}  // namespace lorvane
