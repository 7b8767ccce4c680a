/*
 * Shows one folder as a searchable list and turns clicks, keys and bar buttons into opening,
 * editing or locking. The folder object fills the model, a filter narrows it, and the list shows
 * the filter, so view rows are mapped back before they reach the model. Edits go to the actions
 * object and passwords to the lock guard, which report back through callbacks. Subfolders open as
 * further controllers with this one as delegate, so requests climb the chain to the outermost
 * list.
 */
#include "library/screens/documents_controller.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QUrl>
#include <QVBoxLayout>

#include "library/database.h"
#include "library/file_operations.h"
#include "library/screens/documents_actions.h"
#include "library/screens/documents_folder.h"
#include "library/screens/file_item_list_view.h"
#include "library/screens/file_item_model.h"
#include "library/screens/folder_lock_guard.h"
#include "library/screens/player_presenter.h"
#include "library/screens/screen_text.h"
#include "library/screens/search_bar.h"
#include "library/screens/search_filter.h"
#include "platform/defaults.h"
#include "platform/images.h"
#include "platform/navigation_controller.h"
#include "platform/notification_center.h"
#include "platform/preference_keys.h"

namespace lorvane {
namespace {

bool rememberAudioPosition() {
    return Defaults::boolean(kRememberPositionPreference, false);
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
      filter_(new SearchFilter(this)),
      list_(new FileItemListView(this)) {
    setObjectName(QStringLiteral("documentsController"));
    setTitle(decoded(lastComponent(path_)));
    model_->setRememberAudioPosition(rememberAudioPosition());

    filter_->setSourceModel(model_);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter_->setFilterRole(Qt::DisplayRole);

    // The filter sits between model and list, so typing here changes which rows show but not the
    // model.
    auto* searchBar = new SearchBar(list_, filter_, this);
    search_ = searchBar->field();
    connect(search_, &QLineEdit::textChanged, this, [this] { updateButtons(); });

    list_->setObjectName(QStringLiteral("fileList"));
    list_->setAccessibleName(lorvaneText("Files"));
    list_->setModel(filter_);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->installEventFilter(this);
    // While editing, a click only changes the selection.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!editing_) {
            openRow(sourceRow(index.row()));
        }
    });
    connect(list_, &QListView::customContextMenuRequested, this,
            &DocumentsController::showContextMenu);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateButtons(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar);
    layout->addWidget(list_, 1);

    // The order matters from here on: the actions take a reference to the guard, and
    // buildActions() reads its lock state.
    lockGuard_ = std::make_unique<FolderLockGuard>(this, environment_.database,
                                                   environment_.documents, path_);
    lockGuard_->onLockChanged = [this](bool locked) { lockChanged(locked); };
    lockGuard_->onOpenFolder = [this](const std::string& folder) {
        pushDocumentsController(folder);
    };
    actions_ = std::make_unique<DocumentsActions>(*this, environment_.database,
                                                  environment_.documents, *lockGuard_);
    actions_->onRowsChanged = [this] { updateButtons(); };

    // The buttons must exist before the folder is loaded, because its callbacks end in
    // updateButtons(), which uses them.
    buildActions();
    updateBarActions();

    folder_ = std::make_unique<DocumentsFolder>(
        DocumentsFolder::Settings{environment_.database, environment_.documents, path_,
                                  environment_.settleInterval},
        model_);
    folder_->onRowsChanged = [this] { updateButtons(); };
    folder_->onDelivered = [this](const std::string& path, int row) { delivered(path, row); };
    // The notification centre outlives this screen, so the callback holds a guarded pointer and
    // the destructor removes the observer.
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        kRefreshMediaFilesNotification, [guard = QPointer(this)] {
            if (guard) {
                guard->refreshMediaFiles();
            }
        });
    loadFiles();
}

DocumentsController::~DocumentsController() {
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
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
    selectAll_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll_, &QAction::triggered, this, [this] { selectAll(); });
    // Added to the widget as well as the bar, so that its shortcut also belongs to this screen and
    // its children.
    addAction(selectAll_);

    addFolder_ = barAction(QStringLiteral("AddFolderBtn"), lorvaneText("Create a Folder"),
                           QStringLiteral("addFolderButton"), this);
    connect(addFolder_, &QAction::triggered, this, [this] { actions_->createFolder(); });
    move_ = barAction(QStringLiteral("MoveBtn"), lorvaneText("Move"), QStringLiteral("moveButton"),
                      this);
    connect(move_, &QAction::triggered, this, [this] { actions_->moveSelected(); });
    rename_ = barAction(QStringLiteral("RenameBtn"), lorvaneText("Rename"),
                        QStringLiteral("renameButton"), this);
    connect(rename_, &QAction::triggered, this, [this] { actions_->renameSelected(); });
    delete_ = barAction(QStringLiteral("DeleteBtn"), lorvaneText("Delete"),
                        QStringLiteral("deleteButton"), this);
    // The rows are read when the button is pressed, so they match the selection at that moment.
    connect(delete_, &QAction::triggered, this,
            [this] { actions_->confirmDelete(selectedRows()); });
    lock_ = barAction(QStringLiteral("LockFolderBtn"), lorvaneText("Lock Folder"),
                      QStringLiteral("lockButton"), this);
    connect(lock_, &QAction::triggered, this, [this] { lockGuard_->toggleLock(); });
    addStream_ = barAction(QStringLiteral("AddStreamBtn"), lorvaneText("Add Stream"),
                           QStringLiteral("addStreamButton"), this);
    addStream_->setShortcut(QKeySequence::New);
    addStream_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(addStream_, &QAction::triggered, this, [this] { presentStreamController(); });
    // Sets icon and text from the guard, since the folder may be locked already.
    setLockedState(lockGuard_->isLocked());
}

void DocumentsController::setRoot(bool root) {
    root_ = root;
    // Only the outermost list has a fixed title; a folder below it is titled by its own name.
    setTitle(root ? (streams_ ? lorvaneText("Streams") : lorvaneText("Documents"))
                  : decoded(lastComponent(path_)));
    updateBarActions();
}

void DocumentsController::setStreams(bool streams) {
    streams_ = streams;
    // The add button's shortcut belongs to the widget only while this is a stream list, so it does
    // nothing in ordinary folders.
    if (streams) {
        addAction(addStream_);
    } else {
        removeAction(addStream_);
    }
    // Setting the same root value again refreshes the title and the bar, which both depend on
    // streams_. The reload then reads the folder as the new kind.
    setRoot(root_);
    loadFiles();
}

void DocumentsController::updateBarActions() {
    if (editing_) {
        // Streams live in one flat folder: no folders, moves or locks there.
        setLeftBarActions(streams_ ? QList<QAction*>{rename_, delete_}
                                   : QList<QAction*>{addFolder_, move_, rename_, delete_, lock_});
        setRightBarActions({done_, selectAll_});
    } else {
        // Outside editing, the menu button appears only at the root, and the add button only for
        // streams; both may show together.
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
    // Select All depends on editing_, so the enabled states are worked out again whenever the bar
    // changes.
    updateButtons();
}

void DocumentsController::setEditing(bool editing) {
    if (editing == editing_) {
        return;
    }
    // Set before the selection is cleared, because that can run updateButtons(), which reads it.
    editing_ = editing;
    list_->clearSelection();
    // In editing each click toggles a row; otherwise one row at a time is current.
    list_->setSelectionMode(editing ? QAbstractItemView::MultiSelection
                                    : QAbstractItemView::SingleSelection);
    updateBarActions();
}

bool DocumentsController::isSearching() const {
    return !search_->text().isEmpty();
}

// Works out every button from the selection and the search. With two of three rows selected,
// Delete and Move are on, Rename is off because it needs exactly one, and Create and Lock are off
// because they concern the folder itself. During a search all of these are off.
void DocumentsController::updateButtons() {
    const std::vector<int> rows = selectedRows();
    const bool searching = isSearching();
    const bool selection = !rows.empty();
    addFolder_->setEnabled(!searching && !selection);
    lock_->setEnabled(!searching && !selection);
    delete_->setEnabled(!searching && selection);
    rename_->setEnabled(!searching && rows.size() == 1);
    move_->setEnabled(!searching && selection);
    // An empty list does not count as fully selected, so its button still reads "Select All".
    const bool everything =
        model_->rowCount() > 0 && static_cast<int>(rows.size()) == model_->rowCount();
    selectAll_->setText(everything ? lorvaneText("Deselect All") : lorvaneText("Select All"));
    selectAll_->setEnabled(editing_ && !searching && model_->rowCount() > 0);
}

int DocumentsController::sourceRow(int viewRow) const {
    // If a search leaves model rows 2 and 5 showing, view row 1 stands for model row 5.
    return filter_->mapToSource(filter_->index(viewRow, 0)).row();
}

std::vector<int> DocumentsController::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        rows.push_back(filter_->mapToSource(index).row());
    }
    // The selection model gives its indexes in no fixed order; callers get ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DocumentsController::selectRow(int row, bool selected) {
    // `row` is a model row, so it goes through the filter in the opposite direction to
    // sourceRow().
    const QModelIndex index = filter_->mapFromSource(model_->index(row));
    list_->selectionModel()->select(
        index, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void DocumentsController::selectAll() {
    // The button's state already holds the conditions: editing, no search and at least one row.
    if (!selectAll_->isEnabled()) {
        return;
    }
    // With everything selected, the same button takes the selection away again.
    if (static_cast<int>(selectedRows().size()) == model_->rowCount()) {
        list_->clearSelection();
    } else {
        list_->selectAll();
    }
}

bool DocumentsController::isLocked() const {
    return lockGuard_->isLocked();
}

StreamController* DocumentsController::streamController() const {
    return actions_->streamController();
}

StreamController* DocumentsController::presentStreamController(const std::string& streamTitle) {
    return actions_->presentStreamController(streamTitle);
}

bool DocumentsController::loadFiles() {
    // Told before each load, so the folder is read as the kind this list now shows.
    folder_->setStreams(streams_);
    if (!folder_->load()) {
        return false;
    }
    updateButtons();
    return true;
}

void DocumentsController::delivered(const std::string& path, int row) {
    emit mediaFileDelivered(decoded(path));
    // The user chose this file before its record was ready, so it opens now. openRow() forgets the
    // path once it finds the record.
    if (path == fileToOpenWhenAnalysed_) {
        openRow(row);
    }
}

std::vector<std::shared_ptr<MediaFile>> DocumentsController::currentFolderMediaFilesWithMediaType(
    int mediaType) const {
    return folder_->mediaFilesWithMediaType(mediaType);
}

void DocumentsController::refreshMediaFiles() {
    // The preference may have changed since the last refresh, so it is read again before the rows
    // are.
    model_->setRememberAudioPosition(rememberAudioPosition());
    folder_->refreshMediaFiles();
}

void DocumentsController::updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile) {
    for (int row = 0; row < model_->rowCount(); ++row) {
        // Matches the very same record object, not an equal one; setting it again lets the model
        // know that its contents changed.
        if (model_->item(row).mediaFile == mediaFile) {
            model_->setMediaFile(row, mediaFile);
        }
    }
}

// Opening

DocumentsController* DocumentsController::pushDocumentsController(const std::string& path) {
    auto* child = new DocumentsController(environment_, path);
    // The delegate is set before the child is pushed, so the child can already pass requests up
    // when it appears.
    child->setDelegate(this);
    if (NavigationController* navigation = navigationController()) {
        navigation->pushViewController(child);
    }
    return child;
}

void DocumentsController::openRow(int row) {
    // Callers may pass -1 for a path that has left the list.
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    // A copy, because opening can change the model while the item is still in use.
    const FileItem item = model_->item(row);
    if (item.isDir) {
        // The guard decides whether a password is needed; its onOpenFolder callback then pushes
        // the child list.
        lockGuard_->openFolder(item.path);
        return;
    }
    if (!item.mediaFile) {
        // Without a record the type is unknown, so opening waits for delivered(). A later choice
        // replaces this one, so only the last file opens.
        fileToOpenWhenAnalysed_ = item.path;
        return;
    }
    fileToOpenWhenAnalysed_.clear();
    const int type = item.mediaFile->mediaType;
    if (type == MediaTypeAudio || type == MediaTypeVideo || type == MediaTypePlaylist) {
        // The delegate is offered the file first. The player here is used only if there is no
        // delegate or it returns false.
        if (!delegate_ || !delegate_->documentsControllerOpenMediaFile(*this, item.mediaFile)) {
            presentPlayer(item.mediaFile);
        }
        return;
    }
    openWithSystem(item);
}

void DocumentsController::presentPlayer(const std::shared_ptr<MediaFile>& mediaFile) {
    if (!environment_.player || mediaFile->mediaType == MediaTypePlaylist) {
        return;  // playlists and CUE sheets are the file manager's
    }
    const bool audio = mediaFile->mediaType == MediaTypeAudio;
    // The playlist is the folder's files of the same type. Repeat and shuffle preferences apply to
    // audio; a video gets 0 and false.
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
    // The menu keeps the path, since rows may shift while it is open. If the file has gone, the
    // lookup gives -1 and openRow() does nothing.
    menu.addAction(lorvaneText("Open"), this,
                   [this, path = item.path] { openRow(model_->rowOfPath(path)); });
    if (!item.isDir) {
        menu.addAction(lorvaneText("Open With..."), this, [this, item] { openWithSystem(item); });
    }
    // Deleting is not offered during a search, as with the Delete button.
    if (!isSearching()) {
        menu.addAction(lorvaneText("Delete"), this, [this, path = item.path] {
            actions_->confirmDelete({model_->rowOfPath(path)});
        });
    }
    // exec() returns only after the menu closes, so the menu can live on the stack.
    menu.exec(list_->viewport()->mapToGlobal(position));
}

bool DocumentsController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return ViewController::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == list_) {
        const QModelIndex current = list_->currentIndex();
        // Return opens a row only outside editing, like a click; during editing the key passes on
        // to the list.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !editing_ &&
            current.isValid()) {
            openRow(sourceRow(current.row()));
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            // In editing the key acts as the Delete button and follows its enabled state.
            // Otherwise it deletes the current row, which need not be selected through editing.
            if (editing_) {
                if (delete_->isEnabled()) {
                    delete_->trigger();
                }
            } else if (current.isValid() && !isSearching()) {
                actions_->confirmDelete({sourceRow(current.row())});
            }
            // Delete is consumed even when nothing could be deleted, so the list does not handle
            // it as well.
            return true;
        }
    }
    return ViewController::eventFilter(watched, event);
}

// Locks

void DocumentsController::setLockedState(bool locked) {
    lock_->setIcon(
        images::icon(locked ? QStringLiteral("UnlockFolderBtn") : QStringLiteral("LockFolderBtn")));
    // The label names what pressing will do, not the present state: a locked folder offers "Unlock
    // Folder".
    lock_->setText(locked ? lorvaneText("Unlock Folder") : lorvaneText("Lock Folder"));
    lock_->setToolTip(lock_->text());
    emit barActionsChanged();
}

void DocumentsController::lockChanged(bool locked) {
    setLockedState(locked);
    // The delegate is normally the list one level up, which marks this folder's row as locked or
    // open.
    if (delegate_) {
        delegate_->documentsControllerFolderSetLocked(*this, path_, locked);
    }
    setEditing(false);
}

void DocumentsController::viewWillAppear() {
    // viewDidDisappear() clears the flag, so returning from a folder opened here does not run the
    // check again.
    if (checkPassword_) {
        lockGuard_->checkOnAppearing();
    }
}

void DocumentsController::viewDidDisappear() {
    checkPassword_ = false;
}

// Children

bool DocumentsController::documentsControllerOpenMediaFile(
    DocumentsController& controller, const std::shared_ptr<MediaFile>& mediaFile) {
    // Passes on the list where the file was chosen, not this one. Without a delegate the answer is
    // false, and that list presents the player itself.
    return delegate_ && delegate_->documentsControllerOpenMediaFile(controller, mediaFile);
}

void DocumentsController::revealMenuTappedInDocumentController(DocumentsController& controller) {
    // Climbs one level per call until a list's delegate handles the menu.
    if (delegate_) {
        delegate_->revealMenuTappedInDocumentController(controller);
    }
}

void DocumentsController::documentsControllerFolderSetLocked(DocumentsController&,
                                                             const std::string& path, bool locked) {
    // Stops here instead of climbing further, because the folder's row is in this list. If it is
    // no longer listed, there is nothing to mark.
    if (const int row = model_->rowOfPath(path); row >= 0) {
        model_->setPasswordFolder(row, locked);
    }
}

}  // namespace lorvane
