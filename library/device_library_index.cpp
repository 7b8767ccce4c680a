/*
 * Keeps two lookup tables in one SQLite file: device-library IDs to file paths, and file paths to
 * the tags last read from them. The constructor opens the file and creates the tables; after that,
 * calls that use the connection take the mutex and come back empty-handed if opening failed.
 * Writes replace an earlier row with the same key, so the latest call wins. The function at the
 * end turns a key's text into an ID and asks an index opened for that one lookup.
 */
#include "library/device_library_index.h"

#include <charconv>

#include <sqlite3.h>

#include "library/device_library.h"

namespace lorvane {

DeviceLibraryIndex::DeviceLibraryIndex(std::string path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, so it is closed here. The
        // null db_ left behind is what the lookups and writes test before they do anything.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Another process may be writing: wait for it rather than fail.
    sqlite3_busy_timeout(db_, 10000);
    // What is here can be rebuilt from the folders at any time: a write-ahead log and no wait
    // for the disk after every transaction cost nothing that matters.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                 nullptr);
    // IDs are unsigned 64-bit: kept as their decimal text.
    sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS Item (id TEXT PRIMARY KEY, path BLOB NOT NULL)",
                 nullptr, nullptr, nullptr);
    // One row per path: size and modified are compared on lookup but are not part of the key, so a
    // changed file's new record replaces its stale one.
    sqlite3_exec(db_,
                 "CREATE TABLE IF NOT EXISTS Tags (path BLOB PRIMARY KEY, size INTEGER NOT NULL, "
                 "modified INTEGER NOT NULL, title BLOB, album BLOB, track INTEGER)",
                 nullptr, nullptr, nullptr);
}

namespace {

// A statement prepared on `db`, finalized when it goes.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* text) {
        if (sqlite3_prepare_v2(db, text, -1, &handle, nullptr) != SQLITE_OK) {
            // A null handle tells the caller that preparing failed; finalizing null does nothing.
            handle = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(handle); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Parameters count from 1, while the columns read by blob() count from 0. SQLITE_TRANSIENT
    // makes SQLite take its own copy, so the string may change or go before the statement runs.
    void bindBlob(int column, const std::string& bytes) {
        sqlite3_bind_blob(handle, column, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    std::string blob(int column) {
        // SQLite returns null for a NULL or zero-length blob; the length is then 0 and the result
        // an empty string.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle, column));
        return std::string(bytes ? bytes : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(handle, column)));
    }
};

}  // namespace

void DeviceLibraryIndex::add(const std::vector<std::pair<uint64_t, std::string>>& items) {
    std::lock_guard guard(lock_);
    if (!db_ || items.empty()) {
        return;
    }
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    {
        Statement insert(db_, "INSERT OR REPLACE INTO Item (id, path) VALUES (?, ?)");
        for (const auto& [id, path] : items) {
            if (!insert.handle) {
                break;
            }
            // Text holds the whole range: 18446744073709551615 would not fit SQLite's signed
            // 64-bit integer.
            const std::string text = std::to_string(id);
            sqlite3_bind_text(insert.handle, 1, text.c_str(), -1, SQLITE_TRANSIENT);
            insert.bindBlob(2, path);
            sqlite3_step(insert.handle);
            // A statement must be reset before it can run again. The old bindings stay, but both
            // are set anew for the next item.
            sqlite3_reset(insert.handle);
        }
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

// Path, size and time must all match. A file remembered with size 1000 and now 1001 long finds no
// row, which tells the caller to read its header again.
std::optional<DeviceLibraryIndex::Tags> DeviceLibraryIndex::knownTags(const std::string& path,
                                                                      int64_t size,
                                                                      int64_t modified) {
    std::lock_guard guard(lock_);
    if (!db_) {
        return std::nullopt;
    }
    Statement query(db_,
                    "SELECT title, album, track FROM Tags WHERE path = ? AND size = ? AND "
                    "modified = ?");
    if (!query.handle) {
        return std::nullopt;
    }
    query.bindBlob(1, path);
    sqlite3_bind_int64(query.handle, 2, size);
    sqlite3_bind_int64(query.handle, 3, modified);
    if (sqlite3_step(query.handle) != SQLITE_ROW) {
        return std::nullopt;
    }
    // The strings are copied out here, before the statement is finalized on return.
    return Tags{query.blob(0), query.blob(1), sqlite3_column_int(query.handle, 2)};
}

void DeviceLibraryIndex::rememberTags(const std::vector<Remembered>& records) {
    std::lock_guard guard(lock_);
    if (!db_ || records.empty()) {
        return;
    }
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    {
        Statement insert(db_,
                         "INSERT OR REPLACE INTO Tags (path, size, modified, title, album, track) "
                         "VALUES (?, ?, ?, ?, ?, ?)");
        for (const auto& record : records) {
            if (!insert.handle) {
                break;
            }
            insert.bindBlob(1, record.path);
            sqlite3_bind_int64(insert.handle, 2, record.size);
            sqlite3_bind_int64(insert.handle, 3, record.modified);
            insert.bindBlob(4, record.tags.title);
            insert.bindBlob(5, record.tags.album);
            sqlite3_bind_int(insert.handle, 6, record.tags.track);
            sqlite3_step(insert.handle);
            sqlite3_reset(insert.handle);
        }
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

// Takes no lock: no other thread may still be using the index. Closing a null connection does
// nothing.
DeviceLibraryIndex::~DeviceLibraryIndex() {
    sqlite3_close(db_);
}

// "/data/media.db" gives "/data/DeviceLibrary.sqlite", a bare "media.db" gives
// "./DeviceLibrary.sqlite".
std::string DeviceLibraryIndex::pathNextTo(const std::string& databasePath) {
    const auto slash = databasePath.rfind('/');
    return (slash == std::string::npos ? std::string(".") : databasePath.substr(0, slash)) +
           "/DeviceLibrary.sqlite";
}

// Commits by itself on every call; use the overload for many items when there are several.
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
        // Copied before finalizing, which ends the life of the column's bytes.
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
    // The whole rest of the key must be one number: "12" passes, while "12a" stops early, and an
    // empty rest, "-1" or a number over 64 bits gives an error.
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return DeviceLibraryIndex(indexPath).pathOf(id);
}

}  // namespace lorvane
