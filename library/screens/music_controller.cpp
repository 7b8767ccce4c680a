/*
 * Lists the device library's albums as folder rows and opens the chosen one on the navigation
 * stack. The albums are read on a background thread and arrive in showAlbums, which keeps them in
 * albums_ and makes one row for each. From then on a row number is also the index into albums_,
 * which is all itemChosen needs to find the album.
 */
#include "library/screens/music_controller.h"

#include <QCoreApplication>

#include "library/screens/album_controller.h"
#include "library/screens/file_item_model.h"
#include "library/screens/media_item_list.h"
#include "platform/navigation_controller.h"

namespace lorvane {

MusicController::MusicController(DeviceLibraryEnvironment environment, QWidget* parent)
    : MediaItemListController(environment.database, parent), environment_(std::move(environment)) {
    setObjectName(QStringLiteral("musicController"));
    setTitle(QCoreApplication::translate("Lorvane", "Music"));
    // Reading the albums reads the tags of every song.
    loadInBackground<std::vector<DeviceLibrary::Album>>(
        [library = DeviceLibrary(environment_.musicFolder, environment_.videosFolder,
                                 environment_.index)] { return library.albums(); },
        [this](std::vector<DeviceLibrary::Album> albums) { showAlbums(std::move(albums)); });
}

void MusicController::showAlbums(std::vector<DeviceLibrary::Album> albums) {
    // Stored before the rows are built, because the loop reads from albums_; the parameter is
    // empty of use after this move.
    albums_ = std::move(albums);
    std::vector<FileItem> rows;
    // Row i must stand for albums_[i]: skipping or sorting rows here would make itemChosen open
    // the wrong album. Two albums titled alike at positions 0 and 3 get the paths "album:0" and
    // "album:3".
    for (std::size_t i = 0; i < albums_.size(); ++i) {
        FileItem row;
        row.filename = albums_[i].title;
        // Album titles may repeat (two folders of one name): rows are told apart by position.
        row.path = "album:" + std::to_string(i);
        row.isDir = true;
        rows.push_back(std::move(row));
    }
    itemList()->setEmptyText(
        QCoreApplication::translate("Lorvane", "No music yet. Albums in %1 appear here.")
            .arg(QString::fromStdString(environment_.musicFolder)));
    setItems(std::move(rows));
}

void MusicController::itemChosen(int row) {
    // Outside a navigation stack, choosing a row does nothing. at() throws if the row and albums_
    // ever disagree, instead of reading past the end.
    if (NavigationController* navigation = navigationController()) {
        navigation->pushViewController(
            new AlbumController(environment_, albums_.at(static_cast<std::size_t>(row))));
    }
}

}  // namespace lorvane
