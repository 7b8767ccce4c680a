/*
 * Shows one folder as a list and carries out what the user does there: opening, creating,
 * renaming, moving, deleting, locking and adding streams. The rows live in model_ and the view
 * sees them through a search filter, so view rows are mapped to model rows before use. Analyses
 * and moves run on two queues and post their results to the main thread, where a QPointer tells
 * whether the list still exists. Work that may wait holds paths rather than row numbers, since
 * rows shift meanwhile. Password prompts carry a tag that decides what follows, and pages of
 * subfolders report to this one as their delegate.
 */
#include "library/documents_controller.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QUrl>
#include <QVBoxLayout>

#include "library/alert.h"
#include "library/database.h"
#include "library/file_item_cell.h"
#include "library/file_item_list_view.h"
#include "library/file_item_model.h"
#include "library/file_item_text.h"
#include "library/file_operations.h"
#include "library/media_analysis.h"
#include "library/name_dialog.h"
#include "library/password_overlay.h"
#include "library/player_presenter.h"
#include "library/search_bar.h"
#include "library/stream_store.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/images.h"
#include "platform/navigation_controller.h"
#include "platform/notification_center.h"
#include "platform/preference_keys.h"
#include "platform/progress_overlay.h"
#include "platform/theme.h"
#include "platform/work/operation_queue.h"

namespace lorvane {
namespace {

QString lorvaneText(const char* text) {
    return QCoreApplication::translate("Lorvane", text);
}

// File names are bytes and need not be valid text, so decoding and encoding again may not give the
// same name. Paths stay as bytes throughout and are decoded for display only.
QString decoded(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string encoded(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// "/a/b" gives "b", and a name without a slash is returned as it is.
std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool rememberAudioPosition() {
    return Defaults::boolean(kRememberPositionPreference, false);
}

// Lets an analysis queue finish its running operation away from the main thread: the thread
// that drops the last reference to a queue waits for it.
OperationQueue& queueReleaser() {
    static OperationQueue releaser;
    return releaser;
}

QAction* barAction(const QString& image, const QString& text, const QString& name,
                   QObject* parent) {
    auto* action = new QAction(images::icon(image), text, parent);
    action->setObjectName(name);
    action->setToolTip(text);
    return action;
}

}  // namespace

DocumentsController::DocumentsController(DocumentsEnvironment environment, std::string path,
                                         QWidget* parent)
    : ViewController(parent),
      environment_(std::move(environment)),
      path_(std::move(path)),
      model_(new FileItemModel(this)),
      filter_(new QSortFilterProxyModel(this)),
      list_(new FileItemListView(this)),
      analysisQueue_(std::make_shared<OperationQueue>()),
      moveQueue_(std::make_shared<OperationQueue>()) {
    setObjectName(QStringLiteral("documentsController"));
    setTitle(decoded(lastComponent(path_)));
    // Must be known before buildActions(), which shows the lock button according to it.
    locked_ = environment_.database->isPasswordFolder(path_);
    model_->setRememberAudioPosition(rememberAudioPosition());

    filter_->setSourceModel(model_);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter_->setFilterRole(Qt::DisplayRole);

    auto* searchBar = new SearchBar(list_, filter_, this);
    search_ = searchBar->field();
    connect(search_, &QLineEdit::textChanged, this, [this] { updateButtons(); });

    list_->setObjectName(QStringLiteral("fileList"));
    list_->setAccessibleName(lorvaneText("Files"));
    list_->setModel(filter_);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Return and Delete pressed in the list reach eventFilter() this way.
    list_->installEventFilter(this);
    // While editing, a click only changes the selection.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!editing_) {
            openRow(sourceRow(index.row()));
        }
    });
    connect(list_, &QListView::customContextMenuRequested, this,
            &DocumentsController::showContextMenu);
    // Must follow setModel(), which gives the view a new selection model; a connection to the
    // earlier one would hear nothing.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateButtons(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar);
    layout->addWidget(list_, 1);

    // The order matters: updateBarActions() hands out and updates the actions that buildActions()
    // makes.
    buildActions();
    updateBarActions();

    // Watching starts before the folder is read, so an item that appears in between is not missed.
    // One seen by both is dropped in directoryWatcherItemAdded(), which skips paths already
    // listed.
    watcher_ = DirectoryWatcher::directoryWatcherAtPath(
        path_, environment_.settleInterval,
        [](std::function<void()> work) { runOnMain(std::move(work)); });
    watcher_->setDelegate(this);
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        kRefreshMediaFilesNotification, [guard = QPointer(this)] {
            if (guard) {
                guard->refreshMediaFiles();
            }
        });
    // Last, because it ends in updateButtons(), which needs the actions, the search field and the
    // selection model.
    loadFiles();
}

// Everything that could call back is cut off first: the password screen, the notification and the
// watcher. Only then are the queues let go, each to the releaser, so that closing a list never
// waits for a running operation.
DocumentsController::~DocumentsController() {
    // The password screen lives in the window, not in this list: it must not outlive its
    // delegate (a list popped from under it by a key of the window).
    dismissPassword();
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
    watcher_->setDelegate(nullptr);
    watcher_.reset();
    *closing_ = true;
    // The flag set just before lets a running stream analysis give up, as it polls closing_; this
    // call is for those still waiting. The operations share ownership of the flag, so they may
    // read it after this object is gone.
    analysisQueue_->cancelAllOperations();
    queueReleaser().addOperation([queue = std::move(analysisQueue_)]() mutable { queue.reset(); });
    // Moves already chosen finish (their records follow the files) without this list.
    queueReleaser().addOperation([queue = std::move(moveQueue_)]() mutable { queue.reset(); });
}

void DocumentsController::buildActions() {
    menu_ = barAction(QStringLiteral("RevealMenuButton"), lorvaneText("Menu"),
                      QStringLiteral("revealMenuButton"), this);
    connect(menu_, &QAction::triggered, this, [this] {
        if (delegate_) {
            delegate_->revealMenuTappedInDocumentController(*this);
        }
    });
    edit_ = new QAction(lorvaneText("Edit"), this);
    edit_->setObjectName(QStringLiteral("editButton"));
    connect(edit_, &QAction::triggered, this, [this] { setEditing(true); });
    done_ = new QAction(lorvaneText("Done"), this);
    done_->setObjectName(QStringLiteral("doneButton"));
    connect(done_, &QAction::triggered, this, [this] { setEditing(false); });
    selectAll_ = new QAction(lorvaneText("Select All"), this);
    selectAll_->setObjectName(QStringLiteral("selectAllButton"));
    selectAll_->setShortcut(QKeySequence::SelectAll);
    // The shortcut works while the focus is in this page or a child of it. For that the action
    // must also belong to the widget, hence addAction() below.
    selectAll_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll_, &QAction::triggered, this, [this] { selectAll(); });
    addAction(selectAll_);

    addFolder_ = barAction(QStringLiteral("AddFolderBtn"), lorvaneText("Create a Folder"),
                           QStringLiteral("addFolderButton"), this);
    connect(addFolder_, &QAction::triggered, this, [this] { createFolder(); });
    move_ = barAction(QStringLiteral("MoveBtn"), lorvaneText("Move"), QStringLiteral("moveButton"),
                      this);
    // The paths serve only the password check; moveSelected() reads the selection afresh once it
    // is passed.
    connect(move_, &QAction::triggered, this,
            [this] { afterPasswordFor(selectedPaths(), [this] { moveSelected(); }); });
    rename_ = barAction(QStringLiteral("RenameBtn"), lorvaneText("Rename"),
                        QStringLiteral("renameButton"), this);
    connect(rename_, &QAction::triggered, this,
            [this] { afterPasswordFor(selectedPaths(), [this] { renameSelected(); }); });
    delete_ = barAction(QStringLiteral("DeleteBtn"), lorvaneText("Delete"),
                        QStringLiteral("deleteButton"), this);
    connect(delete_, &QAction::triggered, this, [this] { confirmDelete(selectedRows()); });
    lock_ = barAction(QStringLiteral("LockFolderBtn"), lorvaneText("Lock Folder"),
                      QStringLiteral("lockButton"), this);
    // Tag 0: toggleLock() follows when the password is accepted.
    connect(lock_, &QAction::triggered, this, [this] { presentPassword(0, true); });
    addStream_ = barAction(QStringLiteral("AddStreamBtn"), lorvaneText("Add Stream"),
                           QStringLiteral("addStreamButton"), this);
    addStream_->setShortcut(QKeySequence::New);
    // Not added to the widget here: setStreams() does that, so the shortcut exists in the stream
    // list only.
    addStream_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(addStream_, &QAction::triggered, this, [this] { presentStreamController(); });
    // Needs lock_, and so comes after it is made.
    setLockedState(locked_);
}

// The streams flag affects the title only at the root; other pages are titled after their folder.
void DocumentsController::setRoot(bool root) {
    root_ = root;
    setTitle(root ? (streams_ ? lorvaneText("Streams") : lorvaneText("Documents"))
                  : decoded(lastComponent(path_)));
    updateBarActions();
}

void DocumentsController::setStreams(bool streams) {
    streams_ = streams;
    if (streams) {
        addAction(addStream_);
    } else {
        removeAction(addStream_);
    }
    // Called with the unchanged value to redo the title and the bar, which both depend on
    // streams_.
    setRoot(root_);
    // listsName() now answers differently, so the folder is read again.
    loadFiles();
}

// Decides what loadFiles() and the watcher's reports may put in the list; both must ask it, or a
// reload would show other rows than the reports did. The staging folder is hidden only directly in
// Documents, a folder of that name elsewhere is listed.
bool DocumentsController::listsName(const std::string& name) const {
    // Uploads in progress are the server's business until they are complete.
    if (path_ == environment_.documents && name == kStagingFolderName) {
        return false;
    }
    // The stream list shows stream files only: not the temporary files a save writes first.
    return !streams_ || StreamStore::titleOfName(name).has_value();
}

// Chooses the actions for the current mode. Must run after each change of editing_, root_ or
// streams_.
void DocumentsController::updateBarActions() {
    if (editing_) {
        // Streams live in one flat folder: no folders, moves or locks there.
        setLeftBarActions(streams_ ? QList<QAction*>{rename_, delete_}
                                   : QList<QAction*>{addFolder_, move_, rename_, delete_, lock_});
        setRightBarActions({done_, selectAll_});
    } else {
        QList<QAction*> left;
        if (root_) {
            left.append(menu_);
        }
        if (streams_) {
            left.append(addStream_);
        }
        setLeftBarActions(left);
        setRightBarActions({edit_});
    }
    updateButtons();
}

// Calling it with the current state changes nothing, so the selection survives. A real change
// always starts with an empty selection, because a row picked in one mode should not be acted on
// in the other.
void DocumentsController::setEditing(bool editing) {
    if (editing == editing_) {
        return;
    }
    editing_ = editing;
    list_->clearSelection();
    list_->setSelectionMode(editing ? QAbstractItemView::MultiSelection
                                    : QAbstractItemView::SingleSelection);
    updateBarActions();
}

bool DocumentsController::isSearching() const {
    return !search_->text().isEmpty();
}

// Sets which actions are possible now. Creating a folder and locking concern this folder itself
// and so want no selection; the others act on the selected rows. With two files selected, Move and
// Delete are on and Rename is off; adding a folder to the selection turns Move off. During a
// search all of them are off.
void DocumentsController::updateButtons() {
    const std::vector<int> rows = selectedRows();
    const bool searching = isSearching();
    const bool selection = !rows.empty();
    const bool folderSelected =
        std::any_of(rows.begin(), rows.end(), [this](int row) { return model_->item(row).isDir; });
    addFolder_->setEnabled(!searching && !selection);
    lock_->setEnabled(!searching && !selection);
    delete_->setEnabled(!searching && selection);
    rename_->setEnabled(!searching && rows.size() == 1);
    move_->setEnabled(!searching && selection && !folderSelected);
    // Compared with the model's count, not the filtered one; the button is disabled during a
    // search, when the two can differ.
    const bool everything =
        model_->rowCount() > 0 && static_cast<int>(rows.size()) == model_->rowCount();
    selectAll_->setText(everything ? lorvaneText("Deselect All") : lorvaneText("Select All"));
    selectAll_->setEnabled(editing_ && !searching && model_->rowCount() > 0);
}

// Model row behind a row of the view: with a search on, view row 0 may be model row 5. A view row
// that does not exist gives -1.
int DocumentsController::sourceRow(int viewRow) const {
    return filter_->mapToSource(filter_->index(viewRow, 0)).row();
}

std::vector<int> DocumentsController::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        rows.push_back(filter_->mapToSource(index).row());
    }
    // Selection order is the order of clicking. Sorted, the smallest row comes first, which
    // confirmDelete() relies on when it tests only the front for -1.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Takes a model row, unlike the view's own selection calls.
void DocumentsController::selectRow(int row, bool selected) {
    const QModelIndex index = filter_->mapFromSource(model_->index(row));
    list_->selectionModel()->select(
        index, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

// Works as a toggle: with every row selected it clears the selection. The test of the action's
// state holds for direct calls too, so nothing is selected outside editing or during a search.
void DocumentsController::selectAll() {
    if (!selectAll_->isEnabled()) {
        return;
    }
    if (static_cast<int>(selectedRows().size()) == model_->rowCount()) {
        list_->clearSelection();
    } else {
        list_->selectAll();
    }
}

// Reads the folder and replaces the rows if anything differs; returns whether it did. Records
// already delivered are carried over by path, so a reload does not blank the rows it keeps.
bool DocumentsController::loadFiles() {
    std::vector<FileItem> items;
    for (const std::string& name : listFolder(path_)) {
        if (!listsName(name)) {
            continue;
        }
        FileItem item = fileItemAtPath(path_, name);
        if (item.isDir) {
            item.isPasswordFolder = environment_.database->isPasswordFolder(item.path);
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
    analysisQueue_->cancelAllOperations();
    // Files that already have a record are queued again too. That costs little: analyze() takes
    // the stored record and opens the file only when its type is still unknown.
    for (const FileItem& item : model_->items()) {
        if (!item.isDir) {
            analyze(item.path);
        }
    }
    updateButtons();
    return true;
}

// Queues the work of finding a file's record. The operation holds the database, the path and the
// closing flag itself and never touches this object from the queue; the guard is tested on the
// main thread, where the object is destroyed.
void DocumentsController::analyze(const std::string& path) {
    analysisQueue_->addOperation(
        [database = environment_.database, path, guard = QPointer(this), closing = closing_] {
            // A named pipe or a device would block here for good.
            if (!isRegularFile(path)) {
                return;
            }
            MediaFile record = database->mediaFileWithFilename(path);
            // A stored record of known type is delivered as it is. One that is still unknown after
            // analysis is saved as such and is analysed again the next time.
            if (record.mediaType == MediaTypeUnknown) {
                if (path.ends_with(".stream")) {
                    const auto url = StreamStore::readAddress(path);
                    if (!url) {
                        // Without a readable address nothing is delivered, and the row stays
                        // without a record.
                        return;
                    }
                    // Reaching a stream can take long, so this analysis asks again and again
                    // whether the list is closing.
                    analyzeMediaFile(*url, record, [closing] { return closing->load(); });
                } else {
                    analyzeMediaFile(path, record);
                }
                database->updateMediaFile(record);
            }
            runOnMain([guard, path, record = std::move(record)]() mutable {
                if (guard) {
                    guard->deliver(path, std::move(record));
                }
            });
        });
}

// Runs on the main thread. The row is looked up by path because the list may have changed since
// the file was queued; a record for a file no longer listed is dropped.
void DocumentsController::deliver(const std::string& path, MediaFile record) {
    const int row = model_->rowOfPath(path);
    if (row < 0) {
        return;
    }
    model_->setMediaFile(row, std::make_shared<MediaFile>(std::move(record)));
    emit mediaFileDelivered(decoded(path));
    // The user chose this file before its record was there; openRow() left its path behind and can
    // go on now.
    if (path == fileToOpenWhenAnalysed_) {
        openRow(row);
    }
}

// In list order and regardless of a search. Files whose analysis has not been delivered yet are
// left out.
std::vector<std::shared_ptr<MediaFile>> DocumentsController::currentFolderMediaFilesWithMediaType(
    int mediaType) const {
    std::vector<std::shared_ptr<MediaFile>> files;
    for (const FileItem& item : model_->items()) {
        if (!item.isDir && item.mediaFile && item.mediaFile->mediaType == mediaType) {
            files.push_back(item.mediaFile);
        }
    }
    return files;
}

// Reads the records afresh from the database, for changes made outside this list. Each row gets a
// new object; whoever holds the old one keeps it unchanged. Rows without a record are left to
// their analysis.
void DocumentsController::refreshMediaFiles() {
    model_->setRememberAudioPosition(rememberAudioPosition());
    for (int row = 0; row < model_->rowCount(); ++row) {
        const FileItem& item = model_->item(row);
        if (item.isDir || !item.mediaFile || !isRegularFile(item.path)) {
            continue;
        }
        model_->setMediaFile(row, std::make_shared<MediaFile>(
                                      environment_.database->mediaFileWithFilename(item.path)));
    }
}

void DocumentsController::updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile) {
    for (int row = 0; row < model_->rowCount(); ++row) {
        // Compares the object, not the file name: a record that refreshMediaFiles() has since
        // replaced matches no row.
        if (model_->item(row).mediaFile == mediaFile) {
            model_->setMediaFile(row, mediaFile);
        }
    }
}

// Opening

DocumentsController* DocumentsController::pushDocumentsController(const std::string& path) {
    auto* child = new DocumentsController(environment_, path);
    // The child's taps, opened files and lock changes come back to this list, which passes them on
    // or updates its own row.
    child->setDelegate(this);
    if (NavigationController* navigation = navigationController()) {
        navigation->pushViewController(child);
    }
    return child;
}

// Takes a model row. The range test also catches the -1 that a lookup gives for an item no longer
// listed, so callers need not check.
void DocumentsController::openRow(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    // A copy, so that a change to the model while the item is being opened cannot pull it away.
    const FileItem item = model_->item(row);
    if (item.isDir) {
        // Asks the database rather than the row's own flag, which may be older than a lock made
        // elsewhere.
        if (environment_.database->isPasswordFolder(item.path)) {
            // Kept for the password callbacks, which under tag 1 push this folder.
            lockedFolderToOpen_ = item.path;
            presentPassword(1, true);
        } else {
            pushDocumentsController(item.path);
        }
        return;
    }
    if (!item.mediaFile) {
        // Not analysed yet: deliver() opens it when its record comes. Only the latest choice is
        // remembered.
        fileToOpenWhenAnalysed_ = item.path;
        return;
    }
    // Another file is opened now, so an earlier choice must not open by itself when its record
    // arrives.
    fileToOpenWhenAnalysed_.clear();
    const int type = item.mediaFile->mediaType;
    if (type == MediaTypeAudio || type == MediaTypeVideo || type == MediaTypePlaylist) {
        // The delegate is asked first; when none takes the file, the list plays it itself.
        if (!delegate_ || !delegate_->documentsControllerOpenMediaFile(*this, item.mediaFile)) {
            presentPlayer(item.mediaFile);
        }
        return;
    }
    openWithSystem(item);
}

// Plays the file with the folder's other files of its type as the queue. Repeat and shuffle are
// audio preferences: a video gets 0 and false whatever they say.
void DocumentsController::presentPlayer(const std::shared_ptr<MediaFile>& mediaFile) {
    if (!environment_.player || mediaFile->mediaType == MediaTypePlaylist) {
        return;  // playlists and CUE sheets are the file manager's
    }
    const bool audio = mediaFile->mediaType == MediaTypeAudio;
    environment_.player->presentMediaPlayer(
        mediaFile, currentFolderMediaFilesWithMediaType(mediaFile->mediaType),
        audio ? Defaults::integer(kRepeatModePreference, 0) : 0,
        audio && Defaults::boolean(kRandomShufflePreference, false));
}

void DocumentsController::openWithSystem(const FileItem& item) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(decoded(item.path)));
}

void DocumentsController::showContextMenu(const QPoint& position) {
    const QModelIndex index = list_->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    const int row = sourceRow(index.row());
    const FileItem item = model_->item(row);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("rowMenu"));
    // The menu runs its own event loop, during which the watcher may add or remove rows. So the
    // path is kept and its row looked up on the click; if it has gone, -1 comes back and openRow()
    // ignores it.
    menu.addAction(lorvaneText("Open"), this,
                   [this, path = item.path] { openRow(model_->rowOfPath(path)); });
    if (!item.isDir) {
        menu.addAction(lorvaneText("Open With..."), this, [this, item] { openWithSystem(item); });
    }
    if (!isSearching()) {
        menu.addAction(lorvaneText("Delete"), this,
                       [this, path = item.path] { confirmDelete({model_->rowOfPath(path)}); });
    }
    // The position is relative to the viewport, not to the list with its frame.
    menu.exec(list_->viewport()->mapToGlobal(position));
}

// Handles the list's Return and Delete keys; returning true keeps the key from the list. Return
// opens the current row outside editing only, otherwise the list gets it.
bool DocumentsController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return ViewController::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == list_) {
        const QModelIndex current = list_->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !editing_ &&
            current.isValid()) {
            openRow(sourceRow(current.row()));
            return true;
        }
        // While editing, Delete acts on the selection through the button and its enabled state;
        // otherwise on the current row. It is consumed even when there is nothing to delete.
        if (key->key() == Qt::Key_Delete) {
            if (editing_) {
                if (delete_->isEnabled()) {
                    delete_->trigger();
                }
            } else if (current.isValid() && !isSearching()) {
                confirmDelete({sourceRow(current.row())});
            }
            return true;
        }
    }
    return ViewController::eventFilter(watched, event);
}

// Editing

void DocumentsController::createFolder() {
    auto* dialog = new NameDialog(lorvaneText("Create a Folder"), lorvaneText("Folder Name"),
                                  lorvaneText("Create"), {}, this);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const std::string name = encoded(dialog->text());
        const std::string folder = path_ + "/" + name;
        // The namespace is needed: the member function of the same name would hide the free one.
        if (!isValidItemName(name) || lorvane::createFolder(folder) != 0) {
            showAlert(this, lorvaneText("Error"), lorvaneText("Cannot create directory"));
            return;
        }
        // Shown at once without waiting for the watcher, whose later report finds the path listed
        // and adds no second row.
        model_->insertItem(fileItemAtPath(path_, name));
        setEditing(false);
    });
    dialog->open();
}

void DocumentsController::renameSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1) {
        return;
    }
    const FileItem item = model_->item(rows.front());
    // A stream is edited in its form instead, where both its title and address can change. The
    // form's result comes back through streamControllerAddStream().
    if (streams_ && !item.isDir) {
        if (const auto title = StreamStore::titleOfName(item.filename)) {
            presentStreamController(*title);
            setEditing(false);
            return;
        }
    }
    // For a file only the part before the extension is offered: "song.mp3" is edited as "song",
    // and renamedFileName() builds the full name from the answer.
    const std::string base = item.isDir ? item.filename : nameWithoutExtension(item.filename);
    auto* dialog = new NameDialog(lorvaneText("Rename"), lorvaneText("New Name"), lorvaneText("OK"),
                                  decoded(base), this);
    connect(dialog, &QDialog::accepted, this, [this, dialog, item, base] {
        // A name that is not valid UTF-8 keeps its bytes unless the user changed it.
        const std::string newBase =
            dialog->text() == decoded(base) ? base : encoded(dialog->text());
        const std::string newName = item.isDir ? newBase : renamedFileName(item.filename, newBase);
        const std::string newPath = path_ + "/" + newName;
        const QString failure =
            item.isDir ? lorvaneText("Cannot rename directory") : lorvaneText("Cannot rename file");
        if (newName == item.filename) {
            setEditing(false);
            return;
        }
        // The typed part and the full name are both checked before the disk is touched. The
        // database follows only after the move has succeeded, so a failed rename leaves the file
        // and its record in step.
        if (!isValidItemName(newBase) || !isValidItemName(newName) ||
            moveWithoutReplacing(item.path, newPath) != 0) {
            showAlert(this, lorvaneText("Error"), failure);
            return;
        }
        if (item.isDir) {
            environment_.database->moveDirectory(item.path, newPath);
        } else {
            environment_.database->moveItem(item.path, newPath);
        }
        // Looked up again: while the dialog was open, or since the move, the row may have shifted
        // or gone.
        const int row = model_->rowOfPath(item.path);
        if (row >= 0) {
            if (item.mediaFile) {
                // The record is shared, so others that hold it, such as a player given this file,
                // see the new path too.
                item.mediaFile->filename = newPath;
            }
            model_->renameItem(row, newName, newPath);
        }
        setEditing(false);
    });
    dialog->open();
}

void DocumentsController::moveSelected() {
    // Kept until the picker answers: selectFolderControllerSelectFolder() uses the paths,
    // dismissSelectFolderController() drops them.
    pathsToMove_.clear();
    for (int row : selectedRows()) {
        pathsToMove_.push_back(model_->item(row).path);
    }
    if (pathsToMove_.empty()) {
        return;
    }
    auto* picker = new QDialog(this);
    picker->setObjectName(QStringLiteral("folderPicker"));
    picker->setWindowTitle(lorvaneText("Move"));
    picker->setWindowModality(Qt::WindowModal);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->resize(420, 480);
    // The root of Documents, then one page per folder down to this one, so the picker opens here
    // and can go back up.
    QList<ViewController*> pages;
    pages.append(
        new SelectFolderController(environment_.documents, path_, lorvaneText("Documents"), this));
    // Expects path_ to be Documents or below it. With Documents "/d" and path_ "/d/a/b", position
    // starts at 2, the next slash is at 4 and gives the page "/d/a"; from there no slash is found,
    // substr() takes the whole "/d/a/b" and the loop ends. In Documents itself it does not run.
    std::size_t position = environment_.documents.size();
    while (position < path_.size()) {
        const std::size_t next = path_.find('/', position + 1);
        const std::string folder = path_.substr(0, next);
        pages.append(
            new SelectFolderController(folder, path_, decoded(lastComponent(folder)), this));
        if (next == std::string::npos) {
            break;
        }
        position = next;
    }
    auto* navigation = new NavigationController(pages.front(), picker);
    navigation->setViewControllers(pages);
    auto* layout = new QVBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigation);
    folderPicker_ = picker;
    picker->open();
}

void DocumentsController::selectFolderControllerSelectFolder(SelectFolderController&,
                                                             const std::string& folder) {
    std::vector<FileItem> items;
    // Rows may have gone while the picker was open; their paths are skipped.
    for (const std::string& path : pathsToMove_) {
        if (const int row = model_->rowOfPath(path); row >= 0) {
            items.push_back(model_->item(row));
        }
    }
    pathsToMove_.clear();
    setEditing(false);
    if (folderPicker_) {
        folderPicker_->close();
    }
    if (items.empty()) {
        return;
    }
    if (!moveProgress_) {
        moveProgress_ = new ProgressOverlay(this);
        moveProgress_->setObjectName(QStringLiteral("moveProgress"));
    }
    moveProgress_->showWithText(lorvaneText("Moving..."));
    // Counts batches, not files: a second move may be queued while the first runs, and the overlay
    // must stay until the last one ends.
    ++movesRunning_;
    // Runs off the main thread and goes on if the list is closed: files and database are handled
    // here, and only the display depends on the guard.
    moveQueue_->addOperation([guard = QPointer(this), database = environment_.database,
                              items = std::move(items), folder] {
        for (const FileItem& item : items) {
            const std::string target = folder + "/" + item.filename;
            const int error =
                moveWithoutReplacing(item.path, target, [guard](uint64_t done, uint64_t total) {
                    runOnMain([guard, done, total] {
                        if (guard) {
                            guard->showMoveProgress(done, total);
                        }
                    });
                });
            if (error == 0) {
                if (item.isDir) {
                    database->moveDirectory(item.path, target);
                } else {
                    database->moveItem(item.path, target);
                }
            }
            // The shared record is changed on the main thread, where the lists and the player use
            // it, not here on the queue.
            runOnMain([guard, item, target, error] {
                if (!guard) {
                    return;
                }
                if (error == 0 && item.mediaFile) {
                    item.mediaFile->filename = target;
                }
                guard->finishMove(item, error);
            });
        }
        // Posted after the reports of the batch's items, so those are handled before the overlay
        // goes.
        runOnMain([guard] {
            if (guard && --guard->movesRunning_ == 0 && guard->moveProgress_) {
                guard->moveProgress_->hideOverlay();
            }
        });
    });
}

// Whole percent, rounded down: 150 of 400 bytes show as 37. A total of 0 is skipped, as it cannot
// be divided by.
void DocumentsController::showMoveProgress(uint64_t done, uint64_t total) {
    if (moveProgress_ && total > 0) {
        moveProgress_->setText(lorvaneText("Moving... %1%").arg(done * 100 / total));
    }
}

void DocumentsController::finishMove(const FileItem& item, int error) {
    // The item is still in this folder after a failed move, so its row stays and the rest of the
    // batch goes on.
    if (error != 0) {
        showAlert(this, lorvaneText("Error"),
                  lorvaneText("Cannot move file \"%1\"").arg(decoded(item.filename)));
        return;
    }
    model_->removePath(item.path);
}

void DocumentsController::dismissSelectFolderController(SelectFolderController&) {
    pathsToMove_.clear();
    if (folderPicker_) {
        folderPicker_->close();
    }
}

// Start of a deletion: password if needed, then askDelete(), then deleteRows(). The rows become
// paths here because both prompts leave time for the list to change. A front row of -1 comes from
// a context menu whose item has gone.
void DocumentsController::confirmDelete(const std::vector<int>& rows) {
    if (rows.empty() || rows.front() < 0) {
        return;
    }
    std::vector<std::string> paths;
    for (int row : rows) {
        paths.push_back(model_->item(row).path);
    }
    afterPasswordFor(paths, [this, paths] { askDelete(paths); });
}

void DocumentsController::askDelete(const std::vector<std::string>& paths) {
    // Used only for the wording and to stop if nothing is left; the rows are looked up once more
    // after the confirmation.
    std::vector<int> rows;
    for (const std::string& path : paths) {
        if (const int row = model_->rowOfPath(path); row >= 0) {
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        return;
    }
    const QString title =
        rows.size() == 1 ? lorvaneText("Delete file") : lorvaneText("Delete files");
    const QString text =
        rows.size() == 1
            ? lorvaneText("Are you sure you want to delete \"%1\"?")
                  .arg(decoded(rowName(model_->item(rows.front()).filename)))
            : lorvaneText("Are you sure you want to delete %1 selected items?").arg(rows.size());
    showConfirmation(this, title, text, lorvaneText("Delete"), [this, paths] {
        std::vector<int> current;
        for (const std::string& path : paths) {
            current.push_back(model_->rowOfPath(path));
        }
        deleteRows(current);
    });
}

// Copies the items before removing the first one, since every removed row shifts those after it.
// Entries of -1 are skipped.
void DocumentsController::deleteRows(const std::vector<int>& rows) {
    std::vector<FileItem> items;
    for (int row : rows) {
        if (row >= 0) {
            items.push_back(model_->item(row));
        }
    }
    for (const FileItem& item : items) {
        // A failed removal keeps the record and the row: the item is still there.
        if (removeItem(item.path) != 0) {
            showAlert(this, lorvaneText("Error"),
                      lorvaneText("Cannot delete \"%1\"").arg(decoded(rowName(item.filename))));
            continue;
        }
        // The database is told only after the item has left the disk.
        if (item.isDir) {
            environment_.database->removeDirectory(item.path);
        } else {
            environment_.database->removeMediaFileWithFilename(item.path);
        }
        model_->removePath(item.path);
    }
    setEditing(false);
}

// Streams

StreamController* DocumentsController::presentStreamController(const std::string& streamTitle) {
    // One form at a time: while a sheet is open its form is returned and the title passed in is
    // ignored.
    if (streamSheet_) {
        return streamController_;
    }
    auto* form = new StreamController(environment_.database, path_);
    form->setDelegate(this);
    // With a title the form edits that stream, without one it adds a new stream.
    if (!streamTitle.empty()) {
        form->setStreamTitle(streamTitle);
    }
    streamController_ = form;
    streamSheet_ = StreamController::presentAsSheet(form, this);
    return form;
}

void DocumentsController::streamControllerAddStream(StreamController& controller,
                                                    const std::shared_ptr<MediaFile>& mediaFile) {
    // A renamed stream's old row goes: its file is gone.
    if (const auto& old = controller.streamTitle()) {
        const std::string oldPath = StreamStore::streamPath(path_, *old);
        if (oldPath != mediaFile->filename) {
            model_->removePath(oldPath);
        }
    }
    const int row = model_->rowOfPath(mediaFile->filename);
    // The row exists when only the address was changed, or when the watcher reported the new file
    // first.
    if (row >= 0) {
        model_->setMediaFile(row, mediaFile);
    } else {
        FileItem item = fileItemAtPath(path_, lastComponent(mediaFile->filename));
        item.mediaFile = mediaFile;
        model_->insertItem(std::move(item));
    }
    updateButtons();
    dismissStreamController(controller);
}

void DocumentsController::dismissStreamController(StreamController&) {
    if (streamSheet_) {
        streamSheet_->close();
    }
}

// Locks

void DocumentsController::setLockedState(bool locked) {
    // Changes only what is shown; storing the lock is up to the caller. The button names what
    // pressing it will do, so a locked folder offers to unlock.
    locked_ = locked;
    lock_->setIcon(
        images::icon(locked ? QStringLiteral("UnlockFolderBtn") : QStringLiteral("LockFolderBtn")));
    lock_->setText(locked ? lorvaneText("Unlock Folder") : lorvaneText("Lock Folder"));
    lock_->setToolTip(lock_->text());
    emit barActionsChanged();
}

// Asks for the password and notes in the tag what it is for: 0 locks or unlocks this folder, 1
// opens lockedFolderToOpen_, 2 guards this page on appearing, 3 runs actionAfterPassword_. A call
// while the screen is up does nothing, so the first tag stands.
void DocumentsController::presentPassword(int tag, bool cancelButton) {
    if (passwordOverlay_) {
        return;
    }
    passwordTag_ = tag;
    auto* controller = new PasswordController(environment_.database, PasswordController::Enter,
                                              std::nullopt, cancelButton);
    controller->setDelegate(this);
    passwordOverlay_ = PasswordOverlay::present(this, controller);
}

// May be called when no screen is up, as the destructor does.
void DocumentsController::dismissPassword() {
    if (passwordOverlay_) {
        passwordOverlay_->dismiss();
        passwordOverlay_ = nullptr;
    }
}

void DocumentsController::toggleLock() {
    if (locked_) {
        environment_.database->removePasswordFolder(path_);
    } else {
        environment_.database->addPasswordFolder(path_);
    }
    setLockedState(!locked_);
    if (delegate_) {
        // After setLockedState(), so locked_ already holds the new state.
        delegate_->documentsControllerFolderSetLocked(*this, path_, locked_);
    }
    setEditing(false);
}

std::vector<std::string> DocumentsController::selectedPaths() const {
    std::vector<std::string> paths;
    for (int row : selectedRows()) {
        paths.push_back(model_->item(row).path);
    }
    return paths;
}

// Runs the action at once if no password is set or none of the paths is a folder that is or holds
// a locked one; otherwise after the password. Callers must therefore not count on it having run
// when this returns.
void DocumentsController::afterPasswordFor(const std::vector<std::string>& paths,
                                           std::function<void()> action) {
    // Looked up in the store each time, never remembered: a lock made by another list counts.
    const bool locked =
        environment_.database->hasPassword() &&
        std::any_of(paths.begin(), paths.end(), [this](const std::string& path) {
            return isDirectory(path) && environment_.database->holdsPasswordFolder(path);
        });
    if (!locked) {
        action();
        return;
    }
    actionAfterPassword_ = std::move(action);
    presentPassword(3, true);
}

void DocumentsController::dismissPasswordController(PasswordController&) {
    // Cancelled: the waiting action is dropped, or a later password could set it off.
    actionAfterPassword_ = nullptr;
    dismissPassword();
}

void DocumentsController::passwordAcceptedForPasswordController(PasswordController&) {
    dismissPassword();
    // Tag 2 needs no branch: taking the screen away is all it asks for.
    if (passwordTag_ == 0) {
        toggleLock();
    } else if (passwordTag_ == 1) {
        pushDocumentsController(lockedFolderToOpen_);
    } else if (passwordTag_ == 3 && actionAfterPassword_) {
        // Emptied before the call, so the action may itself ask for a password and store a new one
        // without it being wiped afterwards.
        std::exchange(actionAfterPassword_, nullptr)();
    }
}

void DocumentsController::passwordControllerSetPassword(PasswordController&,
                                                        const std::string& password) {
    environment_.database->setPassword(password);
    dismissPassword();
    // Only tags 0 and 1 need a follow-up here. Tag 3 is used only when a password exists already,
    // so it does not come with the choosing of one.
    if (passwordTag_ == 0) {
        // The first lock: the folder is locked with the password just chosen.
        environment_.database->addPasswordFolder(path_);
        setLockedState(true);
        if (delegate_) {
            delegate_->documentsControllerFolderSetLocked(*this, path_, true);
        }
        setEditing(false);
    } else if (passwordTag_ == 1) {
        pushDocumentsController(lockedFolderToOpen_);
    }
}

void DocumentsController::viewWillAppear() {
    if (checkPassword_ &&
        !lockedFolderOnPath(*environment_.database, environment_.documents, path_).empty()) {
        // No cancel button: the page stays covered until the password is given. Any locked folder
        // on the way from Documents to this one is enough.
        presentPassword(2, false);
    }
}

void DocumentsController::viewDidDisappear() {
    // The question belongs to the first showing; coming back from a subfolder's page does not ask
    // again.
    checkPassword_ = false;
}

// Watching

void DocumentsController::directoryWatcherItemAdded(DirectoryWatcher&, const std::string& path) {
    // Posted before the tests below, so that items not listed here, such as the staging folder,
    // count too.
    if (path_ == environment_.documents) {
        NotificationCenter::defaultCenter().post(kUpdateBackupAttributeNotification);
    }
    if (model_->rowOfPath(path) >= 0 || !listsName(lastComponent(path))) {
        return;
    }
    FileItem item = fileItemAtPath(path_, lastComponent(path));
    if (item.isDir) {
        item.isPasswordFolder = environment_.database->isPasswordFolder(item.path);
    }
    // Read before the item is moved into the model.
    const bool file = !item.isDir;
    model_->insertItem(std::move(item));
    if (file) {
        // Queued after the row exists, as deliver() drops records of unlisted files.
        analyze(path);
    }
    updateButtons();
}

void DocumentsController::directoryWatcherItemRemoved(DirectoryWatcher&, const std::string& path) {
    // Only the row goes. The stored record stays, since the removal may be one half of a rename or
    // move.
    model_->removePath(path);
    updateButtons();
}

// Children

bool DocumentsController::documentsControllerOpenMediaFile(
    DocumentsController& controller, const std::shared_ptr<MediaFile>& mediaFile) {
    // Passes the original page along rather than itself, so the receiver knows where the file was
    // opened. False, when nobody takes it, makes that page play the file itself.
    return delegate_ && delegate_->documentsControllerOpenMediaFile(controller, mediaFile);
}

void DocumentsController::revealMenuTappedInDocumentController(DocumentsController& controller) {
    if (delegate_) {
        delegate_->revealMenuTappedInDocumentController(controller);
    }
}

void DocumentsController::documentsControllerFolderSetLocked(DocumentsController&,
                                                             const std::string& path, bool locked) {
    // The child has stored the lock; here only the mark on its row in this list is brought up to
    // date. It goes no further up, as only the direct parent lists that folder.
    if (const int row = model_->rowOfPath(path); row >= 0) {
        model_->setPasswordFolder(row, locked);
    }
}

}  // namespace lorvane
