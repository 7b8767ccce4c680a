/*
 * Turns each library request into SQL on a single SQLite connection. The constructor queues the
 * opening, which checks the file, brings its tables up to the current schema and makes sure the
 * settings row is there. After that, changes are queued with copies of their arguments and return
 * at once, while queries use sync and wait behind the changes queued before them. All of them
 * share db_, which is used on the queue only and is null when no store could be opened. Rows
 * become MediaFile values by column position, with pictures kept as PNG, so the SELECT text and
 * the code that reads it must change together.
 */
#include "library/database.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <Poco/SHA2Engine.h>
#include <sqlite3.h>

#include "engine/diagnostics.h"
#include "library/png_codec.h"
#include "library/sqlite_statement.h"
#include "platform/preference_keys.h"

namespace lorvane {

namespace {

// One step per schema version: step i takes a store from version i to i + 1.
const char* const kUpgrades[] = {
    // 0 -> 1: the three tables. Record ids are never reused, so that a record read before its
    // item was replaced cannot write over the new one.
    "CREATE TABLE MediaFile (id INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT NOT NULL, title "
    "TEXT,"
    " mediaType INTEGER NOT NULL DEFAULT 0, previewImage BLOB, defaultPreviewImage BLOB,"
    " artist TEXT, album TEXT, albumTrackNumber INTEGER NOT NULL DEFAULT 0,"
    " albumTrackCount INTEGER NOT NULL DEFAULT 0, audioCodec TEXT, videoCodec TEXT,"
    " fullscreen INTEGER NOT NULL DEFAULT 0, width INTEGER NOT NULL DEFAULT 0,"
    " height INTEGER NOT NULL DEFAULT 0, audioTrack INTEGER NOT NULL DEFAULT 0,"
    " subtitleStream INTEGER NOT NULL DEFAULT 0, position REAL NOT NULL DEFAULT 0,"
    " duration REAL NOT NULL DEFAULT 0, fileHash BLOB);"
    "CREATE TABLE Settings (id INTEGER PRIMARY KEY, password BLOB);"
    "CREATE TABLE PasswordFolder (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL);",
    // 1 -> 2: lookups by key stay fast in large libraries.
    "CREATE INDEX MediaFileByFilename ON MediaFile (filename);"
    "CREATE INDEX PasswordFolderByPath ON PasswordFolder (path);",
    // 2 -> 3: the delays a person set for a file, kept with its resume point.
    "ALTER TABLE MediaFile ADD COLUMN audioDelay REAL NOT NULL DEFAULT 0;"
    "ALTER TABLE MediaFile ADD COLUMN subtitleDelay REAL NOT NULL DEFAULT 0;"
    "ALTER TABLE MediaFile ADD COLUMN tracksChosen INTEGER NOT NULL DEFAULT 0;",
};
// migrate() indexes this array with each version below kSchemaVersion, so a step added without
// raising the constant, or the reverse, must not compile.
static_assert(std::size(kUpgrades) == Database::kSchemaVersion);

// "Inside the folder": the folder itself, or anything under "folder/". Compared as text, so
// that characters such as % and _ in a folder name mean themselves.
constexpr const char* kInsideFolder = "(%1 = ?1 OR substr(%1, 1, length(?1) + 1) = ?1 || '/')";

// Puts a column name into kInsideFolder and leaves ?1 for the folder. With ?1 = "/a/b" the first 5
// characters are compared with "/a/b/": "/a/b/c" is inside, "/a/bc" is not. The name becomes part
// of the SQL text, so pass fixed column names only; one containing "%1" would keep the loop
// running for ever.
std::string insideFolder(const std::string& column) {
    std::string condition = kInsideFolder;
    for (auto at = condition.find("%1"); at != std::string::npos; at = condition.find("%1")) {
        condition.replace(at, 2, column);
    }
    return condition;
}

// An absent image and an empty one both give nothing, so the two cannot be told apart once stored.
std::optional<std::vector<uint8_t>> pngOf(const std::optional<Image>& image) {
    if (!image || image->empty()) {
        return std::nullopt;
    }
    return encodePng(*image);
}

std::optional<Image> imageOf(const std::optional<std::vector<uint8_t>>& png) {
    return png ? decodePng(*png) : std::nullopt;
}

// Poco's digest() ends the hash and returns a reference to the engine's own buffer; the copy lets
// the 32 bytes outlive the engine.
std::vector<uint8_t> digestOf(Poco::SHA2Engine& engine) {
    const auto& digest = engine.digest();
    return {digest.begin(), digest.end()};
}

// The column order is a contract: mediaFileFrom and lookUp read by position, counted from 0. Add
// new columns at the end, or renumber both readers.
constexpr const char* kSelectMediaFile =
    "SELECT id, filename, title, mediaType, previewImage, defaultPreviewImage, artist, album,"
    " albumTrackNumber, albumTrackCount, audioCodec, videoCodec, fullscreen, width, height,"
    " audioTrack, subtitleStream, position, duration, fileHash, audioDelay, subtitleDelay,"
    " tracksChosen FROM MediaFile WHERE filename = ?";

// Needs a row that step() has just delivered. Nullable texts stay absent instead of becoming empty
// strings; only the filename falls back to "".
MediaFile mediaFileFrom(const SqliteStatement& row) {
    MediaFile file;
    file.objectID = row.integer(0);
    file.filename = row.text(1).value_or("");
    file.title = row.text(2);
    file.mediaType = static_cast<int32_t>(row.integer(3));
    file.previewImage = imageOf(row.blob(4));
    file.defaultPreviewImage = imageOf(row.blob(5));
    file.artist = row.text(6);
    file.album = row.text(7);
    file.albumTrackNumber = static_cast<int32_t>(row.integer(8));
    file.albumTrackCount = static_cast<int32_t>(row.integer(9));
    file.audioCodec = row.text(10);
    file.videoCodec = row.text(11);
    // The field called fill is kept in the column called fullscreen.
    file.fill = row.integer(12) != 0;
    file.width = static_cast<int32_t>(row.integer(13));
    file.height = static_cast<int32_t>(row.integer(14));
    file.audioTrack = static_cast<int32_t>(row.integer(15));
    file.subtitleStream = static_cast<int32_t>(row.integer(16));
    file.position = row.real(17);
    file.duration = row.real(18);
    // Column 19, the fingerprint, is left out: lookUp reads it for itself and MediaFile does not
    // receive it here.
    file.audioDelay = row.real(20);
    file.subtitleDelay = row.real(21);
    file.tracksChosen = row.integer(22) != 0;
    return file;
}

}  // namespace

// Returns before the store is open. Opening is the first operation on the queue, so later calls
// find it done, whether or not it succeeded.
Database::Database(std::string path, Notifier notifier)
    : path_(std::move(path)), notifier_(std::move(notifier)) {
    queue_.addOperation([this] { open(); });
}

// The closing waits its turn behind changes already queued, so these still reach the file.
Database::~Database() {
    queue_.sync([this] { closeStore(); });
}

// Any false from openStore, a failed upgrade step included, deletes the file along with its
// records, password and locks, and one more attempt starts from nothing.
void Database::open() {
    if (!openStore()) {
        // The message belongs to the connection, so it has to be read before closeStore() drops
        // the handle.
        writeDiagnostic(std::string("unable to add persistent store: ") +
                        (db_ ? sqlite3_errmsg(db_) : "cannot open " + path_));
        closeStore();
        std::remove(path_.c_str());
        if (!openStore()) {
            closeStore();  // a second failure leaves the database without a store
            return;
        }
    }
    // Exactly one Settings row is wanted, because setPassword only updates and would change
    // nothing in an empty table. NULL stands for "no password set".
    SqliteStatement count(db_, "SELECT count(*) FROM Settings");
    if (count.step() && count.integer(0) == 0) {
        runSql(db_, "INSERT INTO Settings (password) VALUES (NULL)");
    }
}

// On failure db_ may still hold a handle, since sqlite3_open usually gives one even then; the
// caller must call closeStore().
bool Database::openStore() {
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) {
        return false;
    }
    // Another process (a second instance, the command line) may hold the file for a moment: wait
    // for it rather than take a locked store for a damaged one.
    sqlite3_busy_timeout(db_, 10'000);
    // A damaged file shows itself at the first read.
    return runSql(db_, "SELECT count(*) FROM sqlite_master") && migrate();
}

// A new file reports version 0 and runs all three steps; a store at version 2 runs only
// kUpgrades[2]. A store with a higher version than kSchemaVersion is accepted unchanged.
bool Database::migrate() {
    SqliteStatement version(db_, "PRAGMA user_version");
    if (!version.step()) {
        return false;
    }
    int current = static_cast<int>(version.integer(0));
    for (; current < kSchemaVersion; ++current) {
        const std::string step = std::string("BEGIN;") + kUpgrades[current] +
                                 "PRAGMA user_version = " + std::to_string(current + 1) +
                                 ";COMMIT;";
        if (!runSql(db_, step.c_str())) {
            // A step that fails after BEGIN leaves its transaction open; this ends it and undoes
            // the part already done.
            runSql(db_, "ROLLBACK");
            return false;
        }
    }
    return true;
}

// Closing a null handle does nothing in SQLite, so this may follow any failed opening. Statements
// must be gone by now, or sqlite3_close refuses to close.
void Database::closeStore() {
    sqlite3_close(db_);
    db_ = nullptr;
}

// Reads at most 4 KiB however large the file is, which keeps checked lookups cheap. Stored
// fingerprints depend on the offsets and lengths used here: change them and checked lookups
// replace the existing records with fresh ones.
std::optional<std::vector<uint8_t>> Database::fileFingerprint(const std::string& path) {
    // A named pipe has no content to sample, and opening it would wait for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    file.seekg(0, std::ios::end);
    // tellg() gives -1 on failure, so the test below catches that as well as an empty file.
    const int64_t size = file.tellg();
    if (size <= 0) {
        return std::nullopt;
    }
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    std::vector<char> buffer;
    const auto sample = [&](int64_t offset, int64_t length) {
        buffer.resize(static_cast<std::size_t>(length));
        file.seekg(offset);
        file.read(buffer.data(), length);
        // Only the bytes that were really read are hashed, as a file may shrink meanwhile.
        engine.update(buffer.data(), static_cast<unsigned>(file.gcount()));
    };
    if (size < 4096) {
        sample(0, size);
    } else {
        // For 10,000 bytes the step is 2,000, and the samples start at 0, 2,000, 4,000 and 6,000.
        // From 4,096 bytes up the last sample always ends inside the file; at that size the step
        // is 819 and neighbouring samples overlap.
        const int64_t step = size / 5;
        for (int i = 0; i < 4; ++i) {
            sample(i * step, 1024);
        }
    }
    return digestOf(engine);
}

// An empty password has a digest too, so setting one still counts as having a password.
std::vector<uint8_t> Database::passwordDigest(const std::string& password) {
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(password);
    return digestOf(engine);
}

// Capturing by reference works because sync returns only after the lambda has run. Queued changes
// outlive their caller and must capture copies.
MediaFile Database::mediaFileWithFilename(const std::string& filename, bool checkHash) {
    return queue_.sync([&] { return lookUp(filename, checkHash); });
}

std::vector<MediaFile> Database::mediaFilesWithFilenames(const std::vector<std::string>& filenames,
                                                         bool checkHash) {
    // Bounded batches, so that another process waiting for the store is not held for long.
    constexpr std::size_t kBatch = 512;
    std::vector<MediaFile> files;
    files.reserve(filenames.size());
    for (std::size_t start = 0; start < filenames.size(); start += kBatch) {
        // Each batch is its own turn on the queue: 1,000 names run as 0 to 511 and 512 to 999, and
        // other operations may run between them.
        queue_.sync([&] {
            // Without a store there is nothing to batch; lookUp then makes unsaved records.
            const bool batched = db_ != nullptr && runSql(db_, "BEGIN IMMEDIATE");
            for (std::size_t i = start; i < std::min(filenames.size(), start + kBatch); ++i) {
                files.push_back(lookUp(filenames[i], checkHash));
            }
            // A COMMIT that fails, for example on a busy file, can leave the transaction open, and
            // the next BEGIN would then fail too.
            if (batched && !runSql(db_, "COMMIT")) {
                runSql(db_, "ROLLBACK");
            }
        });
    }
    return files;
}

// Must run on the queue. Returns the stored row, or deletes a row whose content changed and makes
// a new one, or hands back a record without a row when there is no store.
MediaFile Database::lookUp(const std::string& filename, bool checkHash) {
    {
        SqliteStatement lookup(db_, kSelectMediaFile);
        lookup.bind(1, filename);
        if (lookup.step()) {
            const auto stored = lookup.blob(19);
            // Two absent fingerprints would compare equal, hence the test of stored first. With
            // the check on, a row without a fingerprint never matches, so an item with no file
            // behind it, such as a URL, keeps its record only when checkHash is false. The file is
            // not read at all in that case.
            if (!checkHash || (stored && stored == fileFingerprint(filename))) {
                return mediaFileFrom(lookup);
            }
            // Another file now stands under this name: it starts afresh.
            SqliteStatement(db_, "DELETE FROM MediaFile WHERE id = ?")
                .bind(1, lookup.integer(0))
                .run();
        }
    }
    // The fingerprint is written here only; updateMediaFile leaves it alone, so it describes the
    // content as it was when the record was made.
    SqliteStatement(db_,
                    "INSERT INTO MediaFile (filename, position, duration, fileHash)"
                    " VALUES (?, 0, 0, ?)")
        .bind(1, filename)
        .bind(2, fileFingerprint(filename))
        .run();
    // Read back to obtain the new id and the defaults the schema filled in.
    SqliteStatement created(db_, kSelectMediaFile);
    created.bind(1, filename);
    if (created.step()) {
        return mediaFileFrom(created);
    }
    MediaFile unsaved;  // the store is not there: a record that saves nowhere
    unsaved.filename = filename;
    return unsaved;
}

// Finds its row by id, not by name, so a record whose row was since deleted or replaced changes
// nothing. Pictures are encoded as PNG on the queue, not on the calling thread.
void Database::updateMediaFile(const MediaFile& file) {
    queue_.addOperation([this, file] {
        SqliteStatement(db_,
                        "UPDATE MediaFile SET filename = ?, title = ?, mediaType = ?,"
                        " previewImage = ?, defaultPreviewImage = ?, artist = ?, album = ?,"
                        " albumTrackNumber = ?, albumTrackCount = ?, audioCodec = ?,"
                        " videoCodec = ?, fullscreen = ?, width = ?, height = ?, audioTrack = ?,"
                        " subtitleStream = ?, position = ?, duration = ?, audioDelay = ?,"
                        " subtitleDelay = ?, tracksChosen = ? WHERE id = ?")
            .bind(1, file.filename)
            .bind(2, file.title)
            .bind(3, int64_t{file.mediaType})
            .bind(4, pngOf(file.previewImage))
            .bind(5, pngOf(file.defaultPreviewImage))
            .bind(6, file.artist)
            .bind(7, file.album)
            .bind(8, int64_t{file.albumTrackNumber})
            .bind(9, int64_t{file.albumTrackCount})
            .bind(10, file.audioCodec)
            .bind(11, file.videoCodec)
            .bind(12, int64_t{file.fill})
            .bind(13, int64_t{file.width})
            .bind(14, int64_t{file.height})
            .bind(15, int64_t{file.audioTrack})
            .bind(16, int64_t{file.subtitleStream})
            .bind(17, file.position)
            .bind(18, file.duration)
            .bind(19, file.audioDelay)
            .bind(20, file.subtitleDelay)
            .bind(21, int64_t{file.tracksChosen})
            .bind(22, file.objectID)
            .run();
    });
}

void Database::removeMediaFileWithFilename(const std::string& filename) {
    queue_.addOperation([this, filename] {
        SqliteStatement(db_, "DELETE FROM MediaFile WHERE filename = ?").bind(1, filename).run();
    });
}

void Database::removeDirectory(const std::string& path) {
    queue_.addOperation([this, path] {
        SqliteStatement(db_, ("DELETE FROM MediaFile WHERE " + insideFolder("filename")).c_str())
            .bind(1, path)
            .run();
        SqliteStatement(db_, ("DELETE FROM PasswordFolder WHERE " + insideFolder("path")).c_str())
            .bind(1, path)
            .run();
    });
}

// Swaps the leading folder and keeps the rest. From "/m/a" to "/m/b", the row "/m/a/x.mp4" keeps
// its text from character 5, "/x.mp4", and becomes "/m/b/x.mp4". The folder's own row keeps
// nothing and becomes "/m/b".
void Database::moveDirectory(const std::string& oldPath, const std::string& newPath) {
    queue_.addOperation([this, oldPath, newPath] {
        for (const char* table : {"MediaFile", "PasswordFolder"}) {
            const std::string column = std::string(table) == "MediaFile" ? "filename" : "path";
            // SQLite cannot bind table or column names, so these come from the fixed list above.
            // The numbered parameters let ?2 stand before ?1 in the text.
            const std::string sql = "UPDATE " + std::string(table) + " SET " + column + " = ?2 ||" +
                                    " substr(" + column + ", length(?1) + 1) WHERE " +
                                    insideFolder(column);
            SqliteStatement(db_, sql.c_str()).bind(1, oldPath).bind(2, newPath).run();
        }
    });
}

// Matches one exact name and leaves locks alone, so a folder needs moveDirectory. The row keeps
// its id, resume point and fingerprint.
void Database::moveItem(const std::string& oldPath, const std::string& newPath) {
    queue_.addOperation([this, oldPath, newPath] {
        SqliteStatement(db_, "UPDATE MediaFile SET filename = ? WHERE filename = ?")
            .bind(1, newPath)
            .bind(2, oldPath)
            .run();
    });
}

bool Database::hasPassword() {
    return queue_.sync([this] {
        SqliteStatement query(db_, "SELECT 1 FROM Settings WHERE password IS NOT NULL");
        return query.step();
    });
}

// False as well when no password is set, so hasPassword must tell the two cases apart.
bool Database::checkPassword(const std::string& password) {
    return queue_.sync([&] {
        SqliteStatement query(db_, "SELECT password FROM Settings WHERE password IS NOT NULL");
        return query.step() && query.blob(0) == passwordDigest(password);
    });
}

void Database::setPassword(const std::string& password) {
    // The digest is computed before queueing, so the queued operation carries no plain password.
    queue_.addOperation([this, digest = passwordDigest(password)] {
        SqliteStatement(db_, "UPDATE Settings SET password = ?")
            .bind(1, std::optional<std::vector<uint8_t>>(digest))
            .run();
    });
}

// Exact text only: a locked parent does not count, and "/a/" does not match "/a".
bool Database::isPasswordFolder(const std::string& path) {
    return queue_.sync([&] {
        SqliteStatement query(db_, "SELECT 1 FROM PasswordFolder WHERE path = ?");
        query.bind(1, path);
        return query.step();
    });
}

// Looks downwards only. With "/m/a" locked, "/m" gives true and "/m/a/b" gives false.
bool Database::holdsPasswordFolder(const std::string& path) {
    return queue_.sync([&] {
        SqliteStatement query(db_,
                              "SELECT 1 FROM PasswordFolder WHERE path = ?1 OR "
                              "substr(path, 1, length(?1) + 1) = ?1 || '/'");
        query.bind(1, path);
        return query.step();
    });
}

// The table allows the same path twice; removePasswordFolder deletes all rows with that path, so
// one removal is enough.
void Database::addPasswordFolder(const std::string& path) {
    queue_.addOperation([this, path] {
        SqliteStatement(db_, "INSERT INTO PasswordFolder (path) VALUES (?)").bind(1, path).run();
    });
}

void Database::removePasswordFolder(const std::string& path) {
    queue_.addOperation([this, path] {
        SqliteStatement(db_, "DELETE FROM PasswordFolder WHERE path = ?").bind(1, path).run();
    });
}

void Database::waitForChanges() {
    queue_.waitUntilAllOperationsAreFinished();
}

void Database::clearResumePoints() {
    queue_.addOperation([this] {
        // Type 3 is video. For other types the preview is left as it is.
        runSql(db_,
               "UPDATE MediaFile SET position = 0;"
               "UPDATE MediaFile SET previewImage = defaultPreviewImage WHERE mediaType = 3;");
        // Called on the queue's thread after both updates, so a lookup made in response sees the
        // cleared values.
        if (notifier_) {
            notifier_(kRefreshMediaFilesNotification);
        }
    });
}

}  // namespace lorvane
