#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/directory_watcher.h"
#include "library/media_file.h"
#include "library/screens/analysis_queue.h"

namespace lorvane {

class Database;
class FileItemModel;

// The rows of one folder of Documents: its listing, kept current by a directory watcher, with
// each file's record from the background analysis. Lives on the main thread.
class DocumentsFolder : private DirectoryWatcherDelegate {
  public:
    struct Settings {
        std::shared_ptr<Database> database;
        std::string documents;  // the Documents folder: absolute, no trailing slash
        std::string path;       // the folder listed
        long settleInterval = 5000;
    };

    // `model` is the list's model, owned by the screen.
    DocumentsFolder(Settings settings, FileItemModel* model);
    ~DocumentsFolder() override;
    DocumentsFolder(const DocumentsFolder&) = delete;
    DocumentsFolder& operator=(const DocumentsFolder&) = delete;

    // Rows were added or removed by the watcher.
    std::function<void()> onRowsChanged;
    // A file's record has reached its row.
    std::function<void(const std::string& path, int row)> onDelivered;

    // Only ".stream" files, for the stream list.
    void setStreams(bool streams) { streams_ = streams; }
    // Re-reads the folder; true when the list changed.
    bool load();
    // Every file's record read again from the store.
    void refreshMediaFiles();
    std::vector<std::shared_ptr<MediaFile>> mediaFilesWithMediaType(int mediaType) const;

  private:
    bool listsName(const std::string& name) const;
    void deliver(const std::string& path, MediaFile record);
    void directoryWatcherItemAdded(DirectoryWatcher& watcher, const std::string& path) override;
    void directoryWatcherItemRemoved(DirectoryWatcher& watcher, const std::string& path) override;

    const Settings settings_;
    FileItemModel* const model_;
    bool streams_ = false;
    AnalysisQueue analysis_;
    std::shared_ptr<DirectoryWatcher> watcher_;
};

}  // namespace lorvane
