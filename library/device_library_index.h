#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace lorvane {

// Device-library IDs and their files. Kept in a SQLite file of its own next to the media
// database: it only mirrors the Music and Videos folders and can be rebuilt from them at any
// time, so it stays out of the media database's schema and its upgrade steps. Several processes
// may use one index at once (SQLite locks the file). Thread-safe.
class DeviceLibraryIndex {
  public:
    explicit DeviceLibraryIndex(std::string path);
    ~DeviceLibraryIndex();
    DeviceLibraryIndex(const DeviceLibraryIndex&) = delete;
    DeviceLibraryIndex& operator=(const DeviceLibraryIndex&) = delete;

    // The index file for a media database at `databasePath` (same folder).
    static std::string pathNextTo(const std::string& databasePath);

    void add(uint64_t id, const std::string& path);
    // Many at once, in one transaction (a folder's items: one write to the disk, not one each).
    void add(const std::vector<std::pair<uint64_t, std::string>>& items);
    std::optional<std::string> pathOf(uint64_t id);

    // What a file's header said, remembered for the file as it was (its size and time of last
    // change, in nanoseconds): a library listed again reads only the files that changed.
    struct Tags {
        std::string title, album;
        int track = 0;
    };
    struct Remembered {
        std::string path;
        int64_t size = 0, modified = 0;
        Tags tags;
    };
    std::optional<Tags> knownTags(const std::string& path, int64_t size, int64_t modified);
    // In one transaction.
    void rememberTags(const std::vector<Remembered>& records);

  private:
    std::mutex lock_;  // guards db_
    sqlite3* db_ = nullptr;
};

// The file of an "ipod-library://item/ID" key, looked up in the index at `indexPath`; nothing for
// an unknown ID or a text that is not such a key.
std::optional<std::string> resolveDeviceLibraryKey(const std::string& key,
                                                   const std::string& indexPath);

}  // namespace lorvane
