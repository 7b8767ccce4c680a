#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "library/file_item.h"
#include "library/screens/select_folder_controller.h"
#include "library/screens/stream_controller.h"

class QDialog;

namespace lorvane {

class Database;
class DocumentsController;
class FileItemModel;
class FolderLockGuard;
class OperationQueue;
class ProgressOverlay;

// What editing does to the items of one folder list: create a folder, rename, move (on a queue of
// its own, with progress), delete, and the stream form that adds or changes a saved stream. Asks
// through the lock guard first where an item is or holds a locked folder.
class DocumentsActions : public QObject,
                         private SelectFolderControllerDelegate,
                         private StreamControllerDelegate {
  public:
    DocumentsActions(DocumentsController& screen, std::shared_ptr<Database> database,
                     std::string documents, FolderLockGuard& lock);
    // Moves already chosen finish (their records follow the files) without the list.
    ~DocumentsActions() override;

    // Rows were added or removed here.
    std::function<void()> onRowsChanged;

    void createFolder();
    void renameSelected();
    void moveSelected();
    void confirmDelete(const std::vector<int>& rows);
    // The stream form, to add a stream (empty title) or change one; shown as a sheet.
    StreamController* presentStreamController(const std::string& streamTitle = {});
    StreamController* streamController() const { return streamController_; }

  private:
    FileItemModel& model() const;
    std::vector<std::string> selectedPaths() const;
    void renameSelection();
    void pickFolder();
    void askDelete(const std::vector<std::string>& paths);
    void deleteRows(const std::vector<int>& rows);
    // A move of the background queue has ended: its row goes, or a message says why not.
    void finishMove(const FileItem& item, int error);
    void startMove(std::vector<FileItem> items, const std::string& folder);
    void showMoveProgress(uint64_t done, uint64_t total);
    void rowsChanged();

    void selectFolderControllerSelectFolder(SelectFolderController& controller,
                                            const std::string& folder) override;
    void dismissSelectFolderController(SelectFolderController& controller) override;
    void streamControllerAddStream(StreamController& controller,
                                   const std::shared_ptr<MediaFile>& mediaFile) override;
    void dismissStreamController(StreamController& controller) override;

    DocumentsController& screen_;
    const std::shared_ptr<Database> database_;
    const std::string documents_;
    FolderLockGuard& lock_;

    QPointer<QDialog> folderPicker_;
    std::vector<std::string> pathsToMove_;
    // Moves run here, one after another: across file systems a move copies, which takes time.
    std::shared_ptr<OperationQueue> moveQueue_;
    int movesRunning_ = 0;
    QPointer<ProgressOverlay> moveProgress_;
    QPointer<QDialog> streamSheet_;
    QPointer<StreamController> streamController_;
};

}  // namespace lorvane
