#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/file_item.h"
#include "library/screens/file_item_list_view.h"
#include "library/screens/stream_controller.h"
#include "platform/view_controller.h"

class QAction;
class QLineEdit;
class QListView;
class QSortFilterProxyModel;

namespace lorvane {

class Database;
class DocumentsActions;
class DocumentsController;
class DocumentsFolder;
class FileItemModel;
class FolderLockGuard;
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
// The screen composes its parts: the folder's rows (DocumentsFolder), the file actions and stream
// form (DocumentsActions) and the lock flow (FolderLockGuard); it keeps the bar, the keys, opening
// items and presenting the player.
class DocumentsController : public ViewController, private DocumentsControllerDelegate {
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
    bool isLocked() const;

    FileItemModel* model() const { return model_; }
    QListView* listView() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    // Rows of the model, as selected in the view.
    std::vector<int> selectedRows() const;
    void selectRow(int row, bool selected = true);
    void openRow(int row);
    // The stream form, to add a stream (empty title) or change one; shown as a sheet.
    StreamController* presentStreamController(const std::string& streamTitle = {});
    StreamController* streamController() const;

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
    void delivered(const std::string& path, int row);
    void presentPlayer(const std::shared_ptr<MediaFile>& mediaFile);
    void openWithSystem(const FileItem& item);
    void showContextMenu(const QPoint& position);
    void lockChanged(bool locked);
    void selectAll();
    bool isSearching() const;
    int sourceRow(int viewRow) const;
    void setLockedState(bool locked);

    bool documentsControllerOpenMediaFile(DocumentsController& controller,
                                          const std::shared_ptr<MediaFile>& mediaFile) override;
    void revealMenuTappedInDocumentController(DocumentsController& controller) override;
    void documentsControllerFolderSetLocked(DocumentsController& controller,
                                            const std::string& path, bool locked) override;

    const DocumentsEnvironment environment_;
    const std::string path_;
    bool root_ = false;
    bool streams_ = false;
    bool checkPassword_ = false;
    bool editing_ = false;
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

    // Destroyed in reverse: the actions ask through the guard, which the folder outlives.
    std::unique_ptr<DocumentsFolder> folder_;
    std::unique_ptr<FolderLockGuard> lockGuard_;
    std::unique_ptr<DocumentsActions> actions_;
    int refreshObserver_ = 0;
    // A file chosen before its analysis arrived: it opens when it does, as what it turns out to be.
    std::string fileToOpenWhenAnalysed_;
};

}  // namespace lorvane
