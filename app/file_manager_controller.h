#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/play_request.h"
#include "library/screens/documents_controller.h"
#include "platform/navigation_controller.h"

namespace lorvane {

class Database;
class FolderLockPrompt;
class PlayerPresenter;

// The file manager: a stack of folder lists over Documents that sends what the user chooses to
// the player.
class FileManagerController : public NavigationController, public DocumentsControllerDelegate {
    Q_OBJECT

  public:
    // Makes the list of one folder; `root` for the first one of the stack (Documents).
    using FolderScreenFactory = std::function<ViewController*(FileManagerController* owner,
                                                              const std::string& path, bool root)>;

    FileManagerController(std::string documents, std::shared_ptr<Database> database,
                          PlayerPresenter* presenter, FolderLockPrompt* lockPrompt,
                          FolderScreenFactory folderScreens, QWidget* parent = nullptr);

    const std::string& documents() const { return documents_; }
    const std::shared_ptr<Database>& database() const { return database_; }
    PlayerPresenter* presenter() const { return presenter_; }
    // The folder that the top list shows.
    std::string currentFolder() const;

    // A file handed over by another application: back to the root, the password first when
    // Documents or any folder down to the file's is locked, then the file's folder and the player.
    void openMediaFile(const std::string& path);
    void pushDocumentsController(const std::string& path);
    // Analyses the file in the background and plays it alone.
    void presentMediaPlayer(const std::string& path);
    void presentMediaPlayerController(const PlayRequest& request);
    // An item chosen in a folder list; `sameTypeFiles` are that folder's records of its type.
    void openItem(const std::shared_ptr<MediaFile>& item,
                  const std::vector<std::shared_ptr<MediaFile>>& sameTypeFiles);

    // The folders from Documents down to `folder` (both included), or nothing when `folder` is
    // outside Documents.
    std::vector<std::string> foldersFromDocuments(const std::string& folder) const;

    // DocumentsControllerDelegate: playlists and CUE sheets open here, songs and movies play
    // from their list; the root list's menu button reveals the menu.
    bool documentsControllerOpenMediaFile(DocumentsController& controller,
                                          const std::shared_ptr<MediaFile>& mediaFile) override;
    void revealMenuTappedInDocumentController(DocumentsController& controller) override;

  signals:
    // The menu button of a root list was used.
    void revealMenuRequested();

  private:
    void showFileInFolder(const std::string& path);
    // Tells which entries of a list name no file, or that nothing in it plays.
    void showPlaylistProblem(const MediaFile& list, const std::vector<std::string>& missing,
                             bool playing);

    const std::string documents_;
    const std::shared_ptr<Database> database_;
    PlayerPresenter* const presenter_;
    FolderLockPrompt* const lockPrompt_;
    const FolderScreenFactory folderScreens_;
};

// The list of one folder as the file manager shows it: the documents browser.
ViewController* makeDocumentsController(FileManagerController* owner, const std::string& path,
                                        bool root);

}  // namespace lorvane
