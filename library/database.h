#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/media_file.h"
#include "platform/work/operation_queue.h"

struct sqlite3;

namespace lorvane {

// The library's memory: one record per media item (keyed by path or URL), the application
// password's digest and the locked folders, in one SQLite file. All store work runs on one
// private queue: queries wait for their turn, changes return at once and run in order. No
// operation reports an error to its caller.
class Database {
  public:
    // Posts a notification by name ("RefreshMediaFilesNotification"); the application delivers
    // it on the main thread.
    using Notifier = std::function<void(const std::string&)>;

    static constexpr int kSchemaVersion = 3;

    // Opens (or creates) the store at `path`; a store that cannot be opened is replaced by an
    // empty one.
    explicit Database(std::string path, Notifier notifier = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The record of `filename`, made on first lookup. With the check on, a file whose content
    // fingerprint no longer matches gets a fresh record.
    MediaFile mediaFileWithFilename(const std::string& filename, bool checkHash = true);
    // The records of many files at once (a folder's), in their order: the records made for
    // them are written together instead of one write to the disk each.
    std::vector<MediaFile> mediaFilesWithFilenames(const std::vector<std::string>& filenames,
                                                   bool checkHash = true);
    void updateMediaFile(const MediaFile& file);
    void removeMediaFileWithFilename(const std::string& filename);
    // Items and locks inside a folder: the folder itself and everything below "folder/".
    void removeDirectory(const std::string& path);
    void moveDirectory(const std::string& oldPath, const std::string& newPath);
    void moveItem(const std::string& oldPath, const std::string& newPath);

    bool hasPassword();
    bool checkPassword(const std::string& password);
    void setPassword(const std::string& password);

    bool isPasswordFolder(const std::string& path);
    // Whether the folder or any folder below it is locked.
    bool holdsPasswordFolder(const std::string& path);
    void addPasswordFolder(const std::string& path);
    void removePasswordFolder(const std::string& path);

    // Every resume position back to the start, and video previews back to their first picture.
    void clearResumePoints();

    // Returns once every change asked for so far is in the file (before the program ends: a
    // holder of the store may outlive the one who quits).
    void waitForChanges();

    // The content fingerprint of a file: SHA-256 of the whole file under 4096 bytes, else of four
    // 1 KiB samples at 0, 1/5, 2/5 and 3/5 of it. Nothing for an unreadable or empty file.
    static std::optional<std::vector<uint8_t>> fileFingerprint(const std::string& path);
    static std::vector<uint8_t> passwordDigest(const std::string& password);

  private:
    void open();
    bool openStore();
    bool migrate();
    void closeStore();
    // mediaFileWithFilename's work, on the queue.
    MediaFile lookUp(const std::string& filename, bool checkHash);

    const std::string path_;
    const Notifier notifier_;
    sqlite3* db_ = nullptr;  // used on queue_ only
    OperationQueue queue_{
        OperationQueue::Leftovers::Run};  // last: its thread ends before the members above go
};

}  // namespace lorvane
