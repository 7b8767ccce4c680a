/*
 * Keeps the stack of folder lists and turns a chosen or handed-over file into a request to the
 * player. Files from outside pass through openMediaFile(), which may wait for a password, then
 * showFileInFolder() and presentMediaPlayer(); items chosen in a list come through openItem().
 * Reading and analysing files runs in the background, and the result returns to the main thread
 * before any screen is touched. Callbacks that run later hold the controller by QPointer, since it
 * may be gone by then.
 */
#include "app/file_manager_controller.h"

#include <filesystem>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include "app/folder_lock_prompt.h"
#include "library/database.h"
#include "library/media_analysis.h"
#include "library/screens/alert.h"
#include "library/screens/player_presenter.h"
#include "platform/dispatch.h"
#include "platform/images.h"

namespace lorvane {

namespace {

// Each folder list carries the path it shows, so the stack can tell where it is.
constexpr char kFolderPathProperty[] = "lorvaneFolderPath";

// Returns the screen it was given, so that a new list can be tagged and pushed in one expression.
ViewController* withPath(ViewController* screen, const std::string& path) {
    screen->setProperty(kFolderPathProperty, QByteArray::fromStdString(path));
    return screen;
}

// Needs an absolute path: "/docs/a.mp3" gives "/docs" and "/a.mp3" gives "/". Without a slash the
// whole text would come back as its own folder.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

ViewController* makeDocumentsController(FileManagerController* owner, const std::string& path,
                                        bool root) {
    auto* list = new DocumentsController(
        DocumentsEnvironment{owner->database(), owner->documents(), owner->presenter()}, path);
    list->setObjectName(root ? QStringLiteral("documentsRoot") : QStringLiteral("documentsFolder"));
    list->setRoot(root);
    list->setDelegate(owner);
    return list;
}

FileManagerController::FileManagerController(std::string documents,
                                             std::shared_ptr<Database> database,
                                             PlayerPresenter* presenter,
                                             FolderLockPrompt* lockPrompt,
                                             FolderScreenFactory folderScreens, QWidget* parent)
    // The root list is made once this object exists, so that it can connect to it.
    : NavigationController(new ViewController, parent),
      documents_(std::move(documents)),
      database_(std::move(database)),
      presenter_(presenter),
      lockPrompt_(lockPrompt),
      folderScreens_(std::move(folderScreens)) {
    // The factory may ask its owner for the documents, database and presenter, so the members must
    // be set before it is called. The empty screen given to the base class is replaced here.
    setObjectName(QStringLiteral("fileManager"));
    setViewControllers({withPath(folderScreens_(this, documents_, true), documents_)});
}

std::string FileManagerController::currentFolder() const {
    const ViewController* top = topViewController();
    // Folder lists push their subfolders themselves: those know their own path.
    if (const auto* list = qobject_cast<const DocumentsController*>(top)) {
        return list->path();
    }
    // For screens of another class the property set by withPath() is the only record of the
    // folder. An empty stack counts as Documents.
    return top ? top->property(kFolderPathProperty).toByteArray().toStdString() : documents_;
}

// The result tells the list whether the file was dealt with here: false for songs and movies
// leaves them to the list.
bool FileManagerController::documentsControllerOpenMediaFile(
    DocumentsController& controller, const std::shared_ptr<MediaFile>& mediaFile) {
    if (mediaFile->mediaType != MediaTypePlaylist) {
        return false;
    }
    openItem(mediaFile, controller.currentFolderMediaFilesWithMediaType(MediaTypePlaylist));
    return true;
}

void FileManagerController::revealMenuTappedInDocumentController(DocumentsController&) {
    emit revealMenuRequested();
}

std::vector<std::string> FileManagerController::foldersFromDocuments(
    const std::string& folder) const {
    std::vector<std::string> folders;
    // The added slash makes the prefix end at a folder's name: with Documents at "/docs",
    // "/docs2/a" is outside although it begins with the same letters.
    if (folder != documents_ && folder.rfind(documents_ + "/", 0) != 0) {
        return folders;
    }
    folders.push_back(documents_);
    std::string::size_type next = documents_.size();
    // Cuts the path at each slash after Documents. For "/docs/a/b" the search from 6 finds the
    // slash at 7 and adds "/docs/a"; the next finds none, so the end of the text, 9, is used and
    // the full path is added.
    while (next < folder.size()) {
        next = folder.find('/', next + 1);
        if (next == std::string::npos) {
            next = folder.size();
        }
        folders.push_back(folder.substr(0, next));
    }
    return folders;
}

void FileManagerController::pushDocumentsController(const std::string& path) {
    pushViewController(withPath(folderScreens_(this, path, false), path));
}

void FileManagerController::openMediaFile(const std::string& given) {
    // The folders are compared as text, so the path must be absolute and free of "..":
    // "/docs/x/../a.mp3" becomes "/docs/a.mp3". Symbolic links are not resolved.
    const std::string path = std::filesystem::absolute(given).lexically_normal().string();
    if (presenter_->isPresentingMediaPlayer()) {
        presenter_->dismissMediaPlayer(false);
    }
    // Done before the password is asked for, so that neither the player nor a subfolder is left
    // open behind the question.
    popToRootViewController();
    const auto folders = foldersFromDocuments(folderOf(path));
    bool locked = false;
    // One locked folder on the way is enough, and one password is asked for however many are
    // locked. Outside Documents the chain is empty and nothing is asked.
    for (const auto& folder : folders) {
        locked = locked || lockPrompt_->isLocked(folder);
    }
    if (!locked) {
        showFileInFolder(path);
        return;
    }
    // A file from another application may be declined: Cancel leaves it unplayed.
    QPointer<FileManagerController> self = this;
    lockPrompt_->requestPassword(window(), true, [self, path] {
        if (self) {
            self->showFileInFolder(path);
        }
    });
}

// Expects the root list on top, as openMediaFile() leaves it. Only the file's own folder is
// pushed, so going back from "/docs/a/b" leads straight to Documents.
void FileManagerController::showFileInFolder(const std::string& path) {
    const std::string folder = folderOf(path);
    // A file outside Documents has no folder list to show under the player.
    if (folder != documents_ && !foldersFromDocuments(folder).empty()) {
        pushDocumentsController(folder);
    }
    presentMediaPlayer(path);
}

void FileManagerController::presentMediaPlayer(const std::string& path) {
    QPointer<FileManagerController> self = this;
    // The shared pointer to the database is copied so that it outlives the work even if the
    // controller does not. `self` is only tested back on the main thread, where widgets live and
    // die.
    runInBackground([self, path, database = database_] {
        auto file = std::make_shared<MediaFile>(database->mediaFileWithFilename(path));
        // Only a regular file is read: a pipe or a device would block the analysis.
        std::error_code error;
        // A path that fails this test still goes to the player, with the record as the database
        // gave it. A regular file is analysed again each time, even if it has a record.
        if (std::filesystem::is_regular_file(path, error)) {
            analyzeMediaFile(path, *file);
            database->updateMediaFile(*file);
        }
        runOnMain([self, file] {
            if (self) {
                self->presentMediaPlayerController(makePlayRequest(file, {file}));
            }
        });
    });
}

void FileManagerController::presentMediaPlayerController(const PlayRequest& request) {
    presenter_->presentMediaPlayer(request.current, request.files, request.repeatMode,
                                   request.randomShuffle);
}

void FileManagerController::openItem(const std::shared_ptr<MediaFile>& item,
                                     const std::vector<std::shared_ptr<MediaFile>>& sameTypeFiles) {
    // A missing item takes this path too, so item is not null below. What is no playlist is
    // handled at once, with an empty lookup.
    if (!item || item->mediaType != MediaTypePlaylist) {
        if (const auto request = playRequestForItem(item, sameTypeFiles, {})) {
            presentMediaPlayerController(*request);
        }
        return;
    }
    // A list reads its files, and may name ones that no list has analysed yet: all of that
    // happens away from the window.
    QPointer<FileManagerController> self = this;
    runInBackground([self, item, sameTypeFiles, database = database_] {
        // Gives the record for each path a list names. Only a record of unknown type is analysed;
        // the result is stored, so a long list costs that time once and not at every opening.
        const RecordLookup lookup = [database](const std::string& path) {
            auto file = std::make_shared<MediaFile>(database->mediaFileWithFilename(path));
            std::error_code error;
            if (file->mediaType == MediaTypeUnknown &&
                std::filesystem::is_regular_file(path, error)) {
                analyzeMediaFile(path, *file);
                database->updateMediaFile(*file);
            }
            return file;
        };
        std::vector<std::string> missing;
        auto request = playRequestForItem(item, sameTypeFiles, lookup, &missing);
        runOnMain([self, item, request = std::move(request), missing = std::move(missing)] {
            if (!self) {
                return;
            }
            // The player comes first, so that the alert about missing entries opens after it. With
            // some files found and others missing both happen; with no request there is only the
            // alert.
            if (request) {
                self->presentMediaPlayerController(*request);
            }
            if (!missing.empty() || !request) {
                self->showPlaylistProblem(*item, missing, request.has_value());
            }
        });
    });
}

void FileManagerController::showPlaylistProblem(const MediaFile& list,
                                                const std::vector<std::string>& missing,
                                                bool playing) {
    // File names are bytes, and decodeName() reads them by the system's encoding for names.
    const QString name = QFile::decodeName(
        QByteArray::fromStdString(std::filesystem::path(list.filename).filename().string()));
    QStringList names;
    for (const auto& entry : missing) {
        names << QString::fromStdString(entry);
    }
    QString text;
    if (!missing.empty()) {
        // Both values go into one arg() call: in chained calls a "%2" within a file's name would
        // be taken for the second place.
        text = tr("These entries of %1 name no file:\n%2").arg(name, names.join('\n'));
    }
    if (!playing) {
        // If nothing plays and entries are missing, the reason follows their names; if none are
        // missing, it stands alone.
        text = text.isEmpty() ? tr("%1 names no song to play.").arg(name)
                              : text + "\n\n" + tr("Nothing else in it can be played.");
    }
    // Over the player when it plays the rest, over the list otherwise.
    QWidget* parent = window();
    showAlert(parent, playing ? tr("Missing Files") : tr("Cannot Play"), text);
}

}  // namespace lorvane
