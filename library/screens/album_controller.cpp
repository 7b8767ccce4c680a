/*
 * Builds one list row per song of an album, tied to a media record, and passes a chosen row's
 * record to the player along with the whole list.
 */
#include "library/screens/album_controller.h"

#include <QString>

#include "library/screens/file_item_model.h"
#include "library/screens/player_presenter.h"
#include "platform/defaults.h"
#include "platform/preference_keys.h"

namespace lorvane {

// The base takes the database from `environment` before the parameter is moved into
// `environment_`.
AlbumController::AlbumController(DeviceLibraryEnvironment environment,
                                 DeviceLibrary::Album collection, QWidget* parent)
    : MediaItemListController(environment.database, parent),
      environment_(std::move(environment)),
      collection_(std::move(collection)) {
    setObjectName(QStringLiteral("albumController"));
    setTitle(QString::fromStdString(collection_.title));
    std::vector<FileItem> rows;
    for (const auto& song : collection_.items) {
        FileItem row;
        row.filename = song.title;
        row.path = song.key;
        row.size = song.size;
        // The lambda holds its own copy of the song, so it does not depend on the loop variable.
        row.mediaFile = recordFor(
            song.key, [song](MediaFile& record) { DeviceLibrary::analyzeSong(song, record); });
        // A record without a title takes the song's own, so the player has one to show.
        if (!row.mediaFile->title) {
            row.mediaFile->title = song.title;
        }
        rows.push_back(std::move(row));
    }
    setItems(std::move(rows));
}

void AlbumController::itemChosen(int row) {
    const auto& chosen = model()->item(row).mediaFile;
    // Without a player or a record, the choice does nothing.
    if (environment_.player && chosen) {
        environment_.player->presentMediaPlayer(chosen, itemMediaFiles(),
                                                Defaults::integer(kRepeatModePreference, 0),
                                                Defaults::boolean(kRandomShufflePreference, false));
    }
}

}  // namespace lorvane
