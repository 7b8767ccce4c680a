/*
 * Shows one container of a media server as a screen of rows and goes deeper by pushing further
 * instances of the same class. The constructor builds the widgets and starts browse(), which
 * fetches the children on a background thread and hands them to fill() on the main thread. fill()
 * keeps objects_ and the list's rows in the same order, and openRow() depends on that when it uses
 * one row number for both.
 */
#include "library/screens/upnp_folder_controller.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

#include "library/screens/file_item_model.h"
#include "library/screens/media_item_list.h"
#include "library/screens/player_presenter.h"
#include "library/screens/screen_text.h"
#include "library/upnp/content_directory.h"
#include "platform/dispatch.h"
#include "platform/navigation_controller.h"
#include "platform/progress_overlay.h"

namespace lorvane {
namespace {

// Folder rows need a key of their own that no resource URI can take.
std::string containerKey(const std::string& id) {
    return "upnp-container:" + id;
}

}  // namespace

UPnPFolderController::UPnPFolderController(UPnPEnvironment environment, MediaServer mediaServer,
                                           std::string rootID, const QString& folderTitle,
                                           QWidget* parent)
    : ViewController(parent),
      environment_(std::move(environment)),
      mediaServer_(std::move(mediaServer)),
      rootID_(std::move(rootID)),
      list_(new MediaItemList(environment_.database, this)) {
    setObjectName(QStringLiteral("upnpFolderController"));
    setTitle(folderTitle);
    setAccessibleName(folderTitle);
    list_->model()->setShowsSizes(false);  // a server does not tell its items' sizes
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    setFocusProxy(list_);
    overlay_ = new ProgressOverlay(this);
    connect(list_, &MediaItemList::rowChosen, this, &UPnPFolderController::openRow);
    // Comes last because browse() uses overlay_, created just above.
    browse();
}

void UPnPFolderController::browse() {
    overlay_->showWithText(lorvaneText("Loading..."));
    // The work holds copies of the server and the id, so the background thread reads no members of
    // this screen, which may be destroyed while the request runs.
    runInBackground([server = mediaServer_, id = rootID_, guard = QPointer(this)] {
        std::vector<UPnPObject> objects = ContentDirectory(server).children(id);
        runOnMain([guard, objects = std::move(objects)]() mutable {
            // Null when the screen was destroyed before the answer came; the objects are then
            // dropped. The check runs on the main thread, where widgets are destroyed, so the
            // screen cannot vanish between it and fill().
            if (guard) {
                guard->fill(std::move(objects));
            }
        });
    });
}

void UPnPFolderController::fill(std::vector<UPnPObject> objects) {
    objects_ = std::move(objects);
    std::vector<FileItem> items;
    items.reserve(objects_.size());
    for (const UPnPObject& object : objects_) {
        FileItem item;
        item.filename = object.title;
        item.isDir = object.isContainer;
        item.path = object.isContainer ? containerKey(object.id) : object.resourceURI;
        items.push_back(std::move(item));
    }
    list_->setItems(std::move(items));
    list_->setEmptyText(lorvaneText("This folder is empty."));
    overlay_->hideOverlay();
    loaded_ = true;
    emit loaded();
}

void UPnPFolderController::openRow(int row) {
    if (row < 0 || row >= static_cast<int>(objects_.size())) {
        return;
    }
    const UPnPObject& object = objects_[static_cast<std::size_t>(row)];
    if (object.isContainer) {
        // The child has no parent here, so it must be either handed to the navigation controller
        // or deleted. Its constructor has already started a browse; the guard there covers the
        // deletion.
        auto* child = new UPnPFolderController(environment_, mediaServer_, object.id,
                                               QString::fromStdString(object.title));
        if (NavigationController* navigation = navigationController()) {
            navigation->pushViewController(child);
        } else {
            child->deleteLater();
        }
        return;
    }
    // A row without a record, or an environment without a player, makes the choice do nothing.
    const auto& record = list_->model()->item(row).mediaFile;
    if (!environment_.player || !record) {
        return;
    }
    // A server's folder plays as it is listed: no repeat, no shuffle; whether each item still
    // exists is the player's to find out.
    environment_.player->presentMediaPlayer(record, list_->itemMediaFiles(), 0, false);
}

void UPnPFolderController::refreshMediaFiles() {
    list_->refreshMediaFiles();
}

void UPnPFolderController::updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile) {
    list_->updateMediaFile(mediaFile);
}

}  // namespace lorvane
