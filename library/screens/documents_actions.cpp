/*
 * Carries out the edits a user makes to one folder list, keeping disk, database and rows in step:
 * the disk changes first, and the record and row follow only if that worked. Rename, move and
 * delete pass through the lock guard, then a dialog, and then act. Since the list can change
 * during those waits, items are mostly carried as paths and their rows looked up again. Moves run
 * on a background queue and report to the main thread, where the model is touched.
 */
#include "library/screens/documents_actions.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QVBoxLayout>

#include "library/database.h"
#include "library/file_item_text.h"
#include "library/file_operations.h"
#include "library/screens/alert.h"
#include "library/screens/analysis_queue.h"
#include "library/screens/documents_controller.h"
#include "library/screens/file_item_model.h"
#include "library/screens/folder_lock_guard.h"
#include "library/screens/name_dialog.h"
#include "library/screens/screen_text.h"
#include "library/stream_store.h"
#include "platform/dispatch.h"
#include "platform/navigation_controller.h"
#include "platform/progress_overlay.h"
#include "platform/work/operation_queue.h"

namespace lorvane {
DocumentsActions::DocumentsActions(DocumentsController& screen, std::shared_ptr<Database> database,
                                   std::string documents, FolderLockGuard& lock)
    : screen_(screen),
      database_(std::move(database)),
      documents_(std::move(documents)),
      lock_(lock),
      moveQueue_(std::make_shared<OperationQueue>()) {}

// The queue goes to a releasing thread, so leaving the list does not wait for a running move. Its
// operations reach this object only through a QPointer, which is null by then.
DocumentsActions::~DocumentsActions() {
    releaseInBackground(std::move(moveQueue_));
}

FileItemModel& DocumentsActions::model() const {
    return *screen_.model();
}

void DocumentsActions::rowsChanged() {
    if (onRowsChanged) {
        onRowsChanged();
    }
}

// Paths and not row numbers, because a row number goes stale as soon as another row is added or
// removed.
std::vector<std::string> DocumentsActions::selectedPaths() const {
    std::vector<std::string> paths;
    for (int row : screen_.selectedRows()) {
        paths.push_back(model().item(row).path);
    }
    return paths;
}

void DocumentsActions::createFolder() {
    auto* dialog = new NameDialog(lorvaneText("Create a Folder"), lorvaneText("Folder Name"),
                                  lorvaneText("Create"), {}, &screen_);
    // A failure returns before editing ends, so the user can try again from the same state.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const std::string name = encoded(dialog->text());
        const std::string folder = screen_.path() + "/" + name;
        // The name is checked before the disk is touched. The `lorvane::` prefix is needed because
        // the member of the same name hides the free function.
        if (!isValidItemName(name) || lorvane::createFolder(folder) != 0) {
            showAlert(&screen_, lorvaneText("Error"), lorvaneText("Cannot create directory"));
            return;
        }
        model().insertItem(fileItemAtPath(screen_.path(), name));
        screen_.setEditing(false);
    });
    dialog->open();
}

// Renaming

void DocumentsActions::renameSelected() {
    // The paths serve only the password check; renameSelection() reads the selection afresh once
    // that has passed.
    lock_.afterPasswordFor(selectedPaths(), [this] { renameSelection(); });
}

void DocumentsActions::renameSelection() {
    const std::vector<int> rows = screen_.selectedRows();
    // The selection may have changed while the password was asked, so exactly one row is required
    // again here.
    if (rows.size() != 1) {
        return;
    }
    const FileItem item = model().item(rows.front());
    // A saved stream is renamed in its own form, which also holds its other details. A file whose
    // name yields no stream title falls through to the plain dialog.
    if (screen_.isStreams() && !item.isDir) {
        if (const auto title = StreamStore::titleOfName(item.filename)) {
            presentStreamController(*title);
            screen_.setEditing(false);
            return;
        }
    }
    // A file is offered without its extension; renamedFileName() later builds the full name from
    // the old one and the new base. A folder has no extension to keep, so its whole name is
    // edited.
    const std::string base = item.isDir ? item.filename : nameWithoutExtension(item.filename);
    auto* dialog = new NameDialog(lorvaneText("Rename"), lorvaneText("New Name"), lorvaneText("OK"),
                                  decoded(base), &screen_);
    connect(dialog, &QDialog::accepted, this, [this, dialog, item, base] {
        // A name that is not valid UTF-8 keeps its bytes unless the user changed it.
        const std::string newBase =
            dialog->text() == decoded(base) ? base : encoded(dialog->text());
        const std::string newName = item.isDir ? newBase : renamedFileName(item.filename, newBase);
        const std::string newPath = screen_.path() + "/" + newName;
        const QString failure =
            item.isDir ? lorvaneText("Cannot rename directory") : lorvaneText("Cannot rename file");
        // An unchanged name counts as success and ends editing without touching disk or database.
        if (newName == item.filename) {
            screen_.setEditing(false);
            return;
        }
        // The tests run left to right, so the move is tried only once both the typed base and the
        // finished name are valid. Any nonzero result leaves record and row as they were.
        if (!isValidItemName(newBase) || !isValidItemName(newName) ||
            moveWithoutReplacing(item.path, newPath) != 0) {
            showAlert(&screen_, lorvaneText("Error"), failure);
            return;
        }
        // A folder takes the records of what lies below it along, so it needs the directory call;
        // a file has just its own.
        if (item.isDir) {
            database_->moveDirectory(item.path, newPath);
        } else {
            database_->moveItem(item.path, newPath);
        }
        // The row is looked up by its old path, as it may have shifted or gone while the dialog
        // was open. The record is shared, so its filename is changed in place for everyone holding
        // it.
        if (const int row = model().rowOfPath(item.path); row >= 0) {
            if (item.mediaFile) {
                item.mediaFile->filename = newPath;
            }
            model().renameItem(row, newName, newPath);
        }
        screen_.setEditing(false);
    });
    dialog->open();
}

// Moving

void DocumentsActions::moveSelected() {
    lock_.afterPasswordFor(selectedPaths(), [this] { pickFolder(); });
}

void DocumentsActions::pickFolder() {
    // Kept in a member until the picker answers, since the selection may change meanwhile.
    // Choosing a folder or dismissing the picker empties it.
    pathsToMove_ = selectedPaths();
    if (pathsToMove_.empty()) {
        return;
    }
    const std::string& path = screen_.path();
    auto* picker = new QDialog(&screen_);
    picker->setObjectName(QStringLiteral("folderPicker"));
    picker->setWindowTitle(lorvaneText("Move"));
    picker->setWindowModality(Qt::WindowModal);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->resize(420, 480);
    // The root of Documents, then one page per folder down to this one, so the picker opens here
    // and can go back up.
    QList<ViewController*> pages;
    auto locked = [database = database_](const std::string& folder) {
        return database->isPasswordFolder(folder);
    };
    pages.append(
        new SelectFolderController(documents_, path, lorvaneText("Documents"), this, locked));
    // Each turn cuts the path at the next slash. With documents_ "/d" and path "/d/a/b", position
    // starts at 2, the slash at 4 gives "/d/a", and then no slash is found, so the whole "/d/a/b"
    // becomes the last page. If the path is documents_ itself, the loop does not run.
    std::size_t position = documents_.size();
    while (position < path.size()) {
        const std::size_t next = path.find('/', position + 1);
        const std::string folder = path.substr(0, next);
        pages.append(
            new SelectFolderController(folder, path, decoded(lastComponent(folder)), this, locked));
        if (next == std::string::npos) {
            break;
        }
        position = next;
    }
    auto* navigation = new NavigationController(pages.front(), picker);
    // Sets the whole stack, so the last page, this folder, is the one on top and the rest lie
    // behind it.
    navigation->setViewControllers(pages);
    auto* layout = new QVBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigation);
    folderPicker_ = picker;
    picker->open();
}

void DocumentsActions::selectFolderControllerSelectFolder(SelectFolderController&,
                                                          const std::string& folder) {
    // Items that left the list while the picker was open have no row any more and are skipped.
    std::vector<FileItem> items;
    for (const std::string& path : pathsToMove_) {
        if (const int row = model().rowOfPath(path); row >= 0) {
            items.push_back(model().item(row));
        }
    }
    pathsToMove_.clear();
    screen_.setEditing(false);
    if (folderPicker_) {
        folderPicker_->close();
    }
    // A folder cannot go into itself or below itself.
    std::erase_if(items, [&](const FileItem& item) {
        // The slash matters: moving "/d/a" into "/d/a/b" is dropped, but into "/d/ab" it is
        // allowed, though that path also starts with "/d/a".
        return item.isDir && (folder == item.path || folder.starts_with(item.path + "/"));
    });
    if (items.empty()) {
        return;
    }
    // Into a locked folder or out of one (not within one) only with the code.
    const std::string into = lockedFolderOnPath(*database_, documents_, folder);
    // Equal results mean that no lock is crossed: both are empty, or both lie under the same
    // locked folder. Moving from a locked folder to an open one leaves `into` empty, so the
    // source's code is asked for.
    const std::string from = lockedFolderOnPath(*database_, documents_, screen_.path());
    if (into != from) {
        // Once the picker has gone and given the keyboard back, so the code goes to its field.
        runOnMain([guard = QPointer(this), items, folder, lock = into.empty() ? from : into] {
            // Checked here and again after the password, because the list may be closed during
            // either wait.
            if (guard) {
                guard->lock_.afterPasswordFor({lock}, [guard, items, folder] {
                    if (guard) {
                        guard->startMove(items, folder);
                    }
                });
            }
        });
        return;
    }
    startMove(std::move(items), folder);
}

// Shows the overlay and queues one operation for the whole batch. The worker uses its own copies
// of the items and the database pointer; whatever concerns the screen is posted to the main thread
// and checks `guard` there.
void DocumentsActions::startMove(std::vector<FileItem> items, const std::string& folder) {
    if (!moveProgress_) {
        moveProgress_ = new ProgressOverlay(&screen_);
        moveProgress_->setObjectName(QStringLiteral("moveProgress"));
    }
    moveProgress_->showWithText(lorvaneText("Moving..."));
    // Counts batches, not items. With two batches queued, the first to end lowers it from 2 to 1
    // and the overlay stays; the second brings it to 0 and hides it.
    ++movesRunning_;
    moveQueue_->addOperation(
        [guard = QPointer(this), database = database_, items = std::move(items), folder] {
            for (const FileItem& item : items) {
                const std::string target = folder + "/" + item.filename;
                // Progress arrives on the worker's thread, so it is posted to the main thread
                // before it reaches a widget.
                const int error =
                    moveWithoutReplacing(item.path, target, [guard](uint64_t done, uint64_t total) {
                        runOnMain([guard, done, total] {
                            if (guard) {
                                guard->showMoveProgress(done, total);
                            }
                        });
                    });
                // The record follows the file right here on the worker, so it is kept correct even
                // when the list has closed.
                if (error == 0) {
                    if (item.isDir) {
                        database->moveDirectory(item.path, target);
                    } else {
                        database->moveItem(item.path, target);
                    }
                }
                runOnMain([guard, item, target, error] {
                    if (!guard) {
                        return;
                    }
                    // The shared record changes on the main thread, where the screens read it, and
                    // only after a successful move.
                    if (error == 0 && item.mediaFile) {
                        item.mediaFile->filename = target;
                    }
                    guard->finishMove(item, error);
                });
            }
            runOnMain([guard] {
                if (guard && --guard->movesRunning_ == 0 && guard->moveProgress_) {
                    guard->moveProgress_->hideOverlay();
                }
            });
        });
}

void DocumentsActions::showMoveProgress(uint64_t done, uint64_t total) {
    // A zero total would divide by zero. The percentage is cut to a whole number: 1 of 3 gives 100
    // / 3, shown as 33.
    if (moveProgress_ && total > 0) {
        moveProgress_->setText(lorvaneText("Moving... %1%").arg(done * 100 / total));
    }
}

void DocumentsActions::finishMove(const FileItem& item, int error) {
    if (error != 0) {
        // The failed item keeps its row, and the rest of the batch goes on.
        showAlert(&screen_, lorvaneText("Error"),
                  lorvaneText("Cannot move file \"%1\"").arg(decoded(item.filename)));
        return;
    }
    model().removePath(item.path);
}

void DocumentsActions::dismissSelectFolderController(SelectFolderController&) {
    pathsToMove_.clear();
    if (folderPicker_) {
        folderPicker_->close();
    }
}

// Deleting

void DocumentsActions::confirmDelete(const std::vector<int>& rows) {
    // Row -1 comes from a caller that looked up a path no longer in the list.
    if (rows.empty() || rows.front() < 0) {
        return;
    }
    std::vector<std::string> paths;
    for (int row : rows) {
        paths.push_back(model().item(row).path);
    }
    // From here on the items are known by path, through both the password and the question.
    lock_.afterPasswordFor(paths, [this, paths] { askDelete(paths); });
}

void DocumentsActions::askDelete(const std::vector<std::string>& paths) {
    // These rows serve only to word the question. If none are left, there is nothing to ask.
    std::vector<int> rows;
    for (const std::string& path : paths) {
        if (const int row = model().rowOfPath(path); row >= 0) {
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        return;
    }
    // A folder is named a folder, and said to go with everything in it.
    const bool folder = rows.size() == 1 && model().item(rows.front()).isDir;
    const QString title = rows.size() != 1 ? lorvaneText("Delete files")
                          : folder         ? lorvaneText("Delete Folder")
                                           : lorvaneText("Delete file");
    const QString text =
        rows.size() != 1
            ? lorvaneText("Are you sure you want to delete %1 selected items?").arg(rows.size())
        : folder ? lorvaneText("Delete the folder \"%1\" and everything in it?")
                       .arg(decoded(rowName(model().item(rows.front()).filename)))
                 : lorvaneText("Are you sure you want to delete \"%1\"?")
                       .arg(decoded(rowName(model().item(rows.front()).filename)));
    showConfirmation(&screen_, title, text, lorvaneText("Delete"), [this, paths] {
        // Looked up once more, as rows may have moved while the question was open. A path that has
        // gone gives -1, which deleteRows() skips.
        std::vector<int> current;
        for (const std::string& path : paths) {
            current.push_back(model().rowOfPath(path));
        }
        deleteRows(current);
    });
}

void DocumentsActions::deleteRows(const std::vector<int>& rows) {
    // The items are copied before anything is removed, because each removePath() below shifts the
    // rows after it. Deleting rows 1 and 2 by number would hit the wrong item the second time.
    std::vector<FileItem> items;
    for (int row : rows) {
        if (row >= 0) {
            items.push_back(model().item(row));
        }
    }
    for (const FileItem& item : items) {
        // A failed removal keeps the record and the row: the item is still there.
        if (removeItem(item.path) != 0) {
            showAlert(&screen_, lorvaneText("Error"),
                      lorvaneText("Cannot delete \"%1\"").arg(decoded(rowName(item.filename))));
            continue;
        }
        // The disk removal has succeeded by now, so the records go: everything under a folder, or
        // the one of a file.
        if (item.isDir) {
            database_->removeDirectory(item.path);
        } else {
            database_->removeMediaFileWithFilename(item.path);
        }
        model().removePath(item.path);
    }
    screen_.setEditing(false);
}

// Streams

StreamController* DocumentsActions::presentStreamController(const std::string& streamTitle) {
    // Only one form is open at a time: a second call returns the one on show and ignores the title
    // given.
    if (streamSheet_) {
        return streamController_;
    }
    auto* form = new StreamController(database_, screen_.path());
    form->setDelegate(this);
    // A title puts the form in its changing mode; without one it adds a new stream.
    if (!streamTitle.empty()) {
        form->setStreamTitle(streamTitle);
    }
    streamController_ = form;
    streamSheet_ = StreamController::presentAsSheet(form, &screen_);
    return form;
}

void DocumentsActions::streamControllerAddStream(StreamController& controller,
                                                 const std::shared_ptr<MediaFile>& mediaFile) {
    // A renamed stream's old row goes: its file is gone.
    if (const auto& old = controller.streamTitle()) {
        const std::string oldPath = StreamStore::streamPath(screen_.path(), *old);
        // The paths differ only when the stream got another name; an edit under the same name
        // keeps its row.
        if (oldPath != mediaFile->filename) {
            model().removePath(oldPath);
        }
    }
    // A stream already listed gets the new record in its row, so saving does not list it twice.
    // Otherwise a row is made with the record attached.
    if (const int row = model().rowOfPath(mediaFile->filename); row >= 0) {
        model().setMediaFile(row, mediaFile);
    } else {
        FileItem item = fileItemAtPath(screen_.path(), lastComponent(mediaFile->filename));
        item.mediaFile = mediaFile;
        model().insertItem(std::move(item));
    }
    rowsChanged();
    dismissStreamController(controller);
}

void DocumentsActions::dismissStreamController(StreamController&) {
    // The sheet may have closed by itself already, in which case the pointer is null.
    if (streamSheet_) {
        streamSheet_->close();
    }
}

}  // namespace lorvane
