#include "library/device_library_index.h"

#include <charconv>

#include <sqlite3.h>

#include "library/device_library.h"

namespace lorvane {

DeviceLibraryIndex::DeviceLibraryIndex(std::string path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Another process may be writing: wait for it rather than fail.
    sqlite3_busy_timeout(db_, 10000);
    // IDs are unsigned 64-bit: kept as their decimal text.
    sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS Item (id TEXT PRIMARY KEY, path BLOB NOT NULL)",
                 nullptr, nullptr, nullptr);
}

DeviceLibraryIndex::~DeviceLibraryIndex() {
    sqlite3_close(db_);
}

std::string DeviceLibraryIndex::pathNextTo(const std::string& databasePath) {
    const auto slash = databasePath.rfind('/');
    return (slash == std::string::npos ? std::string(".") : databasePath.substr(0, slash)) +
           "/DeviceLibrary.sqlite";
}

void DeviceLibraryIndex::add(uint64_t id, const std::string& path) {
    std::lock_guard guard(lock_);
    if (!db_) {
        return;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO Item (id, path) VALUES (?, ?)", -1,
                           &statement, nullptr) != SQLITE_OK) {
        return;
    }
    const std::string text = std::to_string(id);
    sqlite3_bind_text(statement, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(statement, 2, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

std::optional<std::string> DeviceLibraryIndex::pathOf(uint64_t id) {
    std::lock_guard guard(lock_);
    if (!db_) {
        return std::nullopt;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT path FROM Item WHERE id = ?", -1, &statement, nullptr) !=
        SQLITE_OK) {
        return std::nullopt;
    }
    const std::string text = std::to_string(id);
    sqlite3_bind_text(statement, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::string> path;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
        path = std::string(bytes ? bytes : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return path;
}

std::optional<std::string> resolveDeviceLibraryKey(const std::string& key,
                                                   const std::string& indexPath) {
    if (!isDeviceLibraryKey(key)) {
        return std::nullopt;
    }
    uint64_t id = 0;
    const char* first = key.data() + kDeviceLibraryKeyPrefix.size();
    const char* last = key.data() + key.size();
    const auto [end, error] = std::from_chars(first, last, id);
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return DeviceLibraryIndex(indexPath).pathOf(id);
}

}  // namespace lorvane
