/*
 * Keeps the rows of one folder in step with the disk. A load lists the directory, hands the items
 * to the model and queues each file for background analysis, whose records come back through
 * deliver and are attached by path. Between loads, the watcher's callbacks insert or remove single
 * rows under the same name filter. The model is shared with the screen, and load reports a change
 * by its return value, while watcher changes go through onRowsChanged.
 */
#include "library/screens/documents_folder.h"

#include "library/database.h"
#include "library/file_item.h"
#include "library/file_operations.h"
#include "library/screens/file_item_model.h"
#include "library/stream_store.h"
#include "platform/dispatch.h"
#include "platform/notification_center.h"
#include "platform/preference_keys.h"

namespace lorvane {

DocumentsFolder::DocumentsFolder(Settings settings, FileItemModel* model)
    : settings_(std::move(settings)),
      model_(model),
      analysis_(settings_.database, [this](const std::string& path, MediaFile record) {
          deliver(path, std::move(record));
      }) {
    // The watcher hands its work to runOnMain, since its callbacks change the model.
    watcher_ = DirectoryWatcher::directoryWatcherAtPath(
        settings_.path, settings_.settleInterval,
        [](std::function<void()> work) { runOnMain(std::move(work)); });
    watcher_->setDelegate(this);
}

DocumentsFolder::~DocumentsFolder() {
    // The watcher is held by shared pointer and may outlive this object, so it must drop its
    // delegate before the reference is released.
    watcher_->setDelegate(nullptr);
    watcher_.reset();
}

// Judges the name alone, so load and the watcher apply the same filter. The staging name is hidden
// directly in Documents, but a deeper folder of that name is still listed.
bool DocumentsFolder::listsName(const std::string& name) const {
    // Uploads in progress are the server's business until they are complete.
    if (settings_.path == settings_.documents && name == kStagingFolderName) {
        return false;
    }
    // The stream list shows stream files only: not the temporary files a save writes first.
    return !streams_ || StreamStore::titleOfName(name).has_value();
}

bool DocumentsFolder::load() {
    std::vector<FileItem> items;
    for (const std::string& name : listFolder(settings_.path)) {
        if (!listsName(name)) {
            continue;
        }
        FileItem item = fileItemAtPath(settings_.path, name);
        if (item.isDir) {
            item.isPasswordFolder = settings_.database->isPasswordFolder(item.path);
        }
        // Records already delivered stay with their rows.
        if (const int row = model_->rowOfPath(item.path); row >= 0) {
            item.mediaFile = model_->item(row).mediaFile;
        }
        items.push_back(std::move(item));
    }
    // An unchanged list keeps the analyses still waiting for it.
    if (!model_->setItems(std::move(items))) {
        return false;
    }
    // Work queued for the old list is dropped before the new one is queued. Paths are read back
    // from the model because the items were moved into it, and so are queued in its order.
    analysis_.cancelAll();
    std::vector<std::string> files;
    for (const FileItem& item : model_->items()) {
        if (!item.isDir) {
            files.push_back(item.path);
        }
    }
    analysis_.prepare(files);
    for (const std::string& path : files) {
        analysis_.analyze(path);
    }
    return true;
}

void DocumentsFolder::deliver(const std::string& path, MediaFile record) {
    // The row is looked up on arrival because rows may have shifted or gone since the analysis was
    // queued; a record without a row is dropped.
    const int row = model_->rowOfPath(path);
    if (row < 0) {
        return;
    }
    model_->setMediaFile(row, std::make_shared<MediaFile>(std::move(record)));
    if (onDelivered) {
        onDelivered(path, row);
    }
}

std::vector<std::shared_ptr<MediaFile>> DocumentsFolder::mediaFilesWithMediaType(
    int mediaType) const {
    std::vector<std::shared_ptr<MediaFile>> files;
    for (const FileItem& item : model_->items()) {
        if (!item.isDir && item.mediaFile && item.mediaFile->mediaType == mediaType) {
            files.push_back(item.mediaFile);
        }
    }
    return files;
}

void DocumentsFolder::refreshMediaFiles() {
    for (int row = 0; row < model_->rowCount(); ++row) {
        // Rows still waiting for their first record are skipped, as are files no longer on disk.
        // Each refreshed row gets a new record object, so holders of the old pointer keep the old
        // values.
        const FileItem& item = model_->item(row);
        if (item.isDir || !item.mediaFile || !isRegularFile(item.path)) {
            continue;
        }
        model_->setMediaFile(
            row, std::make_shared<MediaFile>(settings_.database->mediaFileWithFilename(item.path)));
    }
}

void DocumentsFolder::directoryWatcherItemAdded(DirectoryWatcher&, const std::string& path) {
    if (settings_.path == settings_.documents) {
        NotificationCenter::defaultCenter().post(kUpdateBackupAttributeNotification);
    }
    // A load may already have listed this path, and a second row must not appear.
    if (model_->rowOfPath(path) >= 0 || !listsName(lastComponent(path))) {
        return;
    }
    FileItem item = fileItemAtPath(settings_.path, lastComponent(path));
    if (item.isDir) {
        item.isPasswordFolder = settings_.database->isPasswordFolder(item.path);
    }
    // Noted before the move, after which the item must not be read.
    const bool file = !item.isDir;
    model_->insertItem(std::move(item));
    if (file) {
        analysis_.analyze(path);
    }
    if (onRowsChanged) {
        onRowsChanged();
    }
}

void DocumentsFolder::directoryWatcherItemRemoved(DirectoryWatcher&, const std::string& path) {
    model_->removePath(path);
    if (onRowsChanged) {
        onRowsChanged();
    }
}

}  // namespace lorvane
