#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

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
    std::optional<std::string> pathOf(uint64_t id);

  private:
    std::mutex lock_;  // guards db_
    sqlite3* db_ = nullptr;
};

// The file of an "ipod-library://item/ID" key, looked up in the index at `indexPath`; nothing for
// an unknown ID or a text that is not such a key.
std::optional<std::string> resolveDeviceLibraryKey(const std::string& key,
                                                   const std::string& indexPath);

}  // namespace lorvane
