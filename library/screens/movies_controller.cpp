/*
 * Fills a list screen with the device library's movies and hands a chosen one to the player. The
 * constructor starts the library walk on a background thread; its result reaches showMovies on the
 * main thread, which builds the rows and their media records in one go. Until then the list has no
 * movies to choose from.
 */
#include "library/screens/movies_controller.h"

#include <QCoreApplication>

#include "library/device_library.h"
#include "library/screens/file_item_model.h"
#include "library/screens/media_item_list.h"
#include "library/screens/player_presenter.h"

namespace lorvane {

// The base class is initialized before environment_, so environment.database is read before the
// move. The read lambda holds its own DeviceLibrary instead of `this`, because the screen may be
// gone during the walk; the second lambda may use `this` since it runs only if the screen is still
// there.
MoviesController::MoviesController(DeviceLibraryEnvironment environment, QWidget* parent)
    : MediaItemListController(environment.database, parent), environment_(std::move(environment)) {
    setObjectName(QStringLiteral("moviesController"));
    setTitle(QCoreApplication::translate("Lorvane", "Movies"));
    // The walk of the Videos folder may be long.
    loadInBackground<std::vector<DeviceLibrary::Item>>(
        [library = DeviceLibrary(environment_.musicFolder, environment_.videosFolder,
                                 environment_.index)] { return library.movies(); },
        [this](std::vector<DeviceLibrary::Item> movies) { showMovies(movies); });
}

void MoviesController::showMovies(const std::vector<DeviceLibrary::Item>& movies) {
    std::vector<FileItem> rows;
    for (const auto& movie : movies) {
        FileItem row;
        row.filename = movie.title;
        row.path = movie.key;
        row.size = movie.size;
        // The analysis captures its own copy of the movie, so it does not depend on the vector
        // outliving this call.
        row.mediaFile = recordFor(
            movie.key, [movie](MediaFile& record) { DeviceLibrary::analyzeMovie(movie, record); });
        // A title already in the record wins; the library's title only fills a gap.
        if (!row.mediaFile->title) {
            row.mediaFile->title = movie.title;
        }
        rows.push_back(std::move(row));
    }
    itemList()->setEmptyText(
        QCoreApplication::translate("Lorvane", "No movies yet. Videos in %1 appear here.")
            .arg(QString::fromStdString(environment_.videosFolder)));
    setItems(std::move(rows));
}

void MoviesController::itemChosen(int row) {
    const auto& chosen = model()->item(row).mediaFile;
    if (environment_.player && chosen) {
        // The player gets every listed record, including those before the chosen one, with repeat
        // mode 0 (none) and no shuffle.
        environment_.player->presentMediaPlayer(chosen, itemMediaFiles(), 0, false);
    }
}

}  // namespace lorvane
