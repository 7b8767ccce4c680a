#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "library/directory_watcher.h"
#include "library/file_item.h"
#include "library/screens/file_item_list_view.h"
#include "library/screens/password_controller.h"
#include "library/screens/select_folder_controller.h"
#include "library/screens/stream_controller.h"
#include "platform/view_controller.h"

class QAction;
class QDialog;
class QLineEdit;
class QListView;
class QSortFilterProxyModel;

namespace lorvane {

class Database;
class DocumentsController;
class FileItemModel;
class OperationQueue;
class PasswordOverlay;
class ProgressOverlay;
class PlayerPresenter;

// What every folder list of one file manager shares.
struct DocumentsEnvironment {
    std::shared_ptr<Database> database;
    std::string documents;  // the Documents folder: absolute, no trailing slash
    PlayerPresenter* player = nullptr;
    long settleInterval = 5000;  // milliseconds a new file must stay unchanged before it is listed
};

class DocumentsControllerDelegate {
  public:
    virtual ~DocumentsControllerDelegate() = default;
    // A playable item was chosen. Return true when handled (playlists and CUE sheets need the
    // file manager); otherwise the list plays audio and video itself through its presenter.
    virtual bool documentsControllerOpenMediaFile(DocumentsController& controller,
                                                  const std::shared_ptr<MediaFile>& mediaFile) {
        return false;
    }
    virtual void revealMenuTappedInDocumentController(DocumentsController& controller) {}
    virtual void documentsControllerFolderSetLocked(DocumentsController& controller,
                                                    const std::string& path, bool locked) {}
};

// The list of one folder of Documents: folders first, then files with their pictures, details,
// positions and sizes; kept current by a directory watcher, each file analysed once in the
// background. Editing mode creates, moves, renames, deletes and locks; a search field filters.
class DocumentsController : public ViewController,
                            private DirectoryWatcherDelegate,
                            private PasswordControllerDelegate,
                            private SelectFolderControllerDelegate,
                            private DocumentsControllerDelegate,
                            private StreamControllerDelegate {
    Q_OBJECT

  public:
    DocumentsController(DocumentsEnvironment environment, std::string path,
                        QWidget* parent = nullptr);
    ~DocumentsController() override;

    const std::string& path() const { return path_; }
    // The first list of its stack: the menu button and the title "Documents".
    void setRoot(bool root);
    // Lists the saved streams of its folder (only ".stream" files): the title "Streams" at the
    // root, an add-stream button, and renaming a stream opens the stream form.
    void setStreams(bool streams);
    bool isStreams() const { return streams_; }
    // Ask for the password when the screen next appears while its folder is locked.
    void setCheckPassword(bool check) { checkPassword_ = check; }
    void setDelegate(DocumentsControllerDelegate* delegate) { delegate_ = delegate; }

    // Re-reads the folder; true when the list changed.
    bool loadFiles();
    // The analysed records of this folder of one media type, in list order.
    std::vector<std::shared_ptr<MediaFile>> currentFolderMediaFilesWithMediaType(
        int mediaType) const;
    // Every file's record read again (the notification "RefreshMediaFilesNotification").
    void refreshMediaFiles();
    // The row whose record is this very object redraws.
    void updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile);
    // Pushes the list of a subfolder.
    DocumentsController* pushDocumentsController(const std::string& path);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing);
    bool isLocked() const { return locked_; }

    FileItemModel* model() const { return model_; }
    QListView* listView() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    // Rows of the model, as selected in the view.
    std::vector<int> selectedRows() const;
    void selectRow(int row, bool selected = true);
    void openRow(int row);
    // The stream form, to add a stream (empty title) or change one; shown as a sheet.
    StreamController* presentStreamController(const std::string& streamTitle = {});
    StreamController* streamController() const { return streamController_; }

    void viewWillAppear() override;
    void viewDidDisappear() override;

  signals:
    // An item's analysis has been delivered to its row (for those who wait on it).
    void mediaFileDelivered(const QString& path);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildActions();
    void updateBarActions();
    void updateButtons();
    void analyze(const std::string& path);
    void deliver(const std::string& path, MediaFile record);
    void presentPlayer(const std::shared_ptr<MediaFile>& mediaFile);
    void openWithSystem(const FileItem& item);
    void presentPassword(int tag, bool cancelButton);
    void dismissPassword();
    void showContextMenu(const QPoint& position);

    // Runs `action` at once, or once the password is given when one of `paths` is a locked
    // folder or holds one: deleting, moving or renaming it would take the locked folder along.
    void afterPasswordFor(const std::vector<std::string>& paths, std::function<void()> action);
    std::vector<std::string> selectedPaths() const;

    void createFolder();
    void renameSelected();
    void moveSelected();
    void deleteRows(const std::vector<int>& rows);
    void confirmDelete(const std::vector<int>& rows);
    void askDelete(const std::vector<std::string>& paths);
    // A move of the background queue has ended: its row goes, or a message says why not.
    void finishMove(const FileItem& item, int error);
    void showMoveProgress(uint64_t done, uint64_t total);
    void toggleLock();
    void selectAll();
    bool isSearching() const;
    int sourceRow(int viewRow) const;
    void setLockedState(bool locked);
    bool listsName(const std::string& name) const;

    void directoryWatcherItemAdded(DirectoryWatcher& watcher, const std::string& path) override;
    void directoryWatcherItemRemoved(DirectoryWatcher& watcher, const std::string& path) override;
    void dismissPasswordController(PasswordController& controller) override;
    void passwordAcceptedForPasswordController(PasswordController& controller) override;
    void passwordControllerSetPassword(PasswordController& controller,
                                       const std::string& password) override;
    void selectFolderControllerSelectFolder(SelectFolderController& controller,
                                            const std::string& folder) override;
    void dismissSelectFolderController(SelectFolderController& controller) override;
    bool documentsControllerOpenMediaFile(DocumentsController& controller,
                                          const std::shared_ptr<MediaFile>& mediaFile) override;
    void revealMenuTappedInDocumentController(DocumentsController& controller) override;
    void documentsControllerFolderSetLocked(DocumentsController& controller,
                                            const std::string& path, bool locked) override;
    void streamControllerAddStream(StreamController& controller,
                                   const std::shared_ptr<MediaFile>& mediaFile) override;
    void dismissStreamController(StreamController& controller) override;

    const DocumentsEnvironment environment_;
    const std::string path_;
    bool root_ = false;
    bool streams_ = false;
    bool checkPassword_ = false;
    bool editing_ = false;
    bool locked_ = false;
    DocumentsControllerDelegate* delegate_ = nullptr;

    FileItemModel* model_;
    QSortFilterProxyModel* filter_;
    FileItemListView* list_;
    QLineEdit* search_;

    QAction* menu_;
    QAction* edit_;
    QAction* done_;
    QAction* selectAll_;
    QAction* addFolder_;
    QAction* move_;
    QAction* rename_;
    QAction* delete_;
    QAction* lock_;
    QAction* addStream_;

    // One analysis at a time; handed to a releasing thread when the list goes, so that leaving
    // a folder never waits for a slow (network) analysis.
    std::shared_ptr<OperationQueue> analysisQueue_;
    // Tripped when the list goes: the analysis of a stream waiting on its server gives up.
    const std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<DirectoryWatcher> watcher_;
    int refreshObserver_ = 0;

    QPointer<PasswordOverlay> passwordOverlay_;
    // 0 lock or unlock this folder, 1 open a subfolder, 2 check on appearing, 3 run
    // actionAfterPassword_
    int passwordTag_ = 0;
    std::function<void()> actionAfterPassword_;
    std::string lockedFolderToOpen_;
    // A file chosen before its analysis arrived: it opens when it does, as what it turns out to be.
    std::string fileToOpenWhenAnalysed_;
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
