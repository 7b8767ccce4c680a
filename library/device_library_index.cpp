#include "library/device_library_index.h"

#include <charconv>

#include <sqlite3.h>

#include "library/device_library.h"
#include "library/sqlite_statement.h"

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
    // A copy of what the folders hold, rebuilt from them when lost: a crash may cost the last
    // write, never the file, and a listing writes once instead of syncing for every song.
    runSql(db_, "PRAGMA journal_mode=WAL");
    runSql(db_, "PRAGMA synchronous=NORMAL");
    // IDs are unsigned 64-bit: kept as their decimal text.
    runSql(db_, "CREATE TABLE IF NOT EXISTS Item (id TEXT PRIMARY KEY, path BLOB NOT NULL)");
    runSql(db_,
           "CREATE TABLE IF NOT EXISTS Tags (path BLOB PRIMARY KEY, size INTEGER NOT NULL, "
           "modified INTEGER NOT NULL, title TEXT, album TEXT, track INTEGER)");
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
    add({{id, path}});
}

void DeviceLibraryIndex::add(const std::vector<std::pair<uint64_t, std::string>>& items) {
    std::lock_guard guard(lock_);
    if (!db_ || items.empty()) {
        return;
    }
    runSql(db_, "BEGIN");
    SqliteStatement insert(db_, "INSERT OR REPLACE INTO Item (id, path) VALUES (?, ?)");
    for (const auto& [id, path] : items) {
        insert.reset().bind(1, std::to_string(id)).bindBytes(2, path).run();
    }
    runSql(db_, "COMMIT");
}

std::unordered_map<std::string, DeviceLibraryTags> DeviceLibraryIndex::tags() {
    std::lock_guard guard(lock_);
    std::unordered_map<std::string, DeviceLibraryTags> found;
    if (!db_) {
        return found;
    }
    SqliteStatement select(db_, "SELECT path, size, modified, title, album, track FROM Tags");
    while (select.step()) {
        DeviceLibraryTags tags;
        tags.size = static_cast<uint64_t>(select.integer(1));
        tags.modified = select.integer(2);
        tags.title = select.text(3).value_or("");
        tags.album = select.text(4).value_or("");
        tags.track = static_cast<int>(select.integer(5));
        found.emplace(select.bytes(0), tags);
    }
    return found;
}

void DeviceLibraryIndex::storeTags(
    const std::vector<std::pair<std::string, DeviceLibraryTags>>& files) {
    std::lock_guard guard(lock_);
    if (!db_ || files.empty()) {
        return;
    }
    runSql(db_, "BEGIN");
    SqliteStatement insert(db_,
                           "INSERT OR REPLACE INTO Tags (path, size, modified, title, album, "
                           "track) VALUES (?, ?, ?, ?, ?, ?)");
    for (const auto& [path, tags] : files) {
        insert.reset()
            .bindBytes(1, path)
            .bind(2, static_cast<int64_t>(tags.size))
            .bind(3, tags.modified)
            .bind(4, tags.title)
            .bind(5, tags.album)
            .bind(6, static_cast<int64_t>(tags.track))
            .run();
    }
    runSql(db_, "COMMIT");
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
