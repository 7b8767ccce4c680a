// The application's ways of opening what is not in its lists: the open actions, drops on the
// window, and the list of items played last.
#include <QAction>

#include "app/app_delegate.h"
#include "app/file_manager_controller.h"
#include "app/media_opener.h"
#include "app/menu_controller.h"
#include "app/open_actions.h"
#include "app/window_drops.h"
#include "app/window_player_presenter.h"
#include "library/recent_items.h"
#include "library/screens/recent_controller.h"
#include "platform/root_view_controller.h"
#include "player/player_session.h"
#include "player/screens/media_player_controller.h"

namespace lorvane {

AppDelegate::OpenParts AppDelegate::openParts() {
    recent_ = std::make_shared<RecentItems>(paths_.library() + "/Recent");
    // Takes plain pointers to the presenter and the lock prompt, so both must have been created by
    // now.
    opener_ = std::make_unique<MediaOpener>(database_, paths_.documents(), presenter_.get(),
                                            lockPrompt_.get());
    opener_->setWindow(window_.get());
    presenter_->setPlayedObserver([this](const MediaFile& file) {
        // The item is added before the lists reload, so that a list on screen already shows it.
        recent_->add(file.filename);
        for (auto* list : window_->findChildren<RecentController*>()) {
            list->reload();
        }
    });
    auto* actions = new OpenActions(window_.get(), opener_.get());
    return {actions->openFiles(), actions->openLocation()};
}

void AppDelegate::attachDrops() {
    WindowDrops::Targets targets;
    targets.opener = opener_.get();
    targets.presenter = presenter_.get();
    // Asked as a question rather than stored as a folder, because the answer changes with the
    // screen on top. An empty string means that the file manager is not the one shown.
    targets.shownFolder = [this]() -> std::string {
        if (menu_ && window_->topWidget() == menu_->fileManager()) {
            return menu_->fileManager()->currentFolder();
        }
        return {};
    };
    // A subtitle file dropped on a playing movie joins its subtitles.
    targets.addSubtitle = [this](const std::string& path) {
        // The chain is followed anew for every call, since the player's screen and session come
        // and go. False means there was no movie to take the file: no player, no current item, or
        // one that is not a video.
        MediaPlayerController* screen = presenter_ ? presenter_->screen() : nullptr;
        PlayerSession* session = screen ? screen->session() : nullptr;
        if (!session || !session->currentItem() ||
            session->currentItem()->mediaType != MediaTypeVideo) {
            return false;
        }
        session->addSubtitleFile(path);
        // True says that a playing movie was given the file, not that its subtitles could be read.
        return true;
    };
    new WindowDrops(window_.get(), std::move(targets));
}

}  // namespace lorvane
