/*
 * Sets up a navigation stack around one streams list and acts as that list's delegate. A chosen
 * file goes to the player together with its neighbours, and a tap on the menu is passed on as a
 * signal.
 */
#include "library/screens/stream_manager_controller.h"

#include "library/screens/player_presenter.h"

namespace lorvane {

namespace {

// A free function, because the list must exist before the base class is constructed with it as its
// root.
DocumentsController* makeStreamList(const std::string& folder,
                                    const std::shared_ptr<Database>& database) {
    auto* list = new DocumentsController(DocumentsEnvironment{database, folder, nullptr}, folder);
    list->setObjectName(QStringLiteral("streamsRoot"));
    list->setStreams(true);
    list->setRoot(true);
    return list;
}

}  // namespace

// The top controller is the list that makeStreamList has just made, which is what makes the
// static_cast valid.
StreamManagerController::StreamManagerController(std::string streamsFolder,
                                                 std::shared_ptr<Database> database,
                                                 PlayerPresenter* presenter, QWidget* parent)
    : NavigationController(makeStreamList(streamsFolder, database), parent),
      documentsController_(static_cast<DocumentsController*>(topViewController())),
      presenter_(presenter) {
    setObjectName(QStringLiteral("streamsManager"));
    documentsController_->setDelegate(this);
}

bool StreamManagerController::documentsControllerOpenMediaFile(
    DocumentsController& controller, const std::shared_ptr<MediaFile>& mediaFile) {
    // Without a player, or for a playlist, nothing is played, yet the result is still true.
    if (presenter_ && mediaFile->mediaType != MediaTypePlaylist) {
        presenter_->presentMediaPlayer(
            mediaFile, controller.currentFolderMediaFilesWithMediaType(mediaFile->mediaType),
            1 /* repeat all */, false);
    }
    return true;
}

void StreamManagerController::revealMenuTappedInDocumentController(DocumentsController&) {
    emit revealMenuRequested();
}

}  // namespace lorvane
