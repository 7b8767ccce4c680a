/*
 * Shows two fixed rows and pushes the movies or the music screen when one is chosen, handing each
 * the same environment.
 */
#include "library/screens/ipod_library_controller.h"

#include <QCoreApplication>

#include "library/screens/file_item_model.h"
#include "library/screens/movies_controller.h"
#include "library/screens/music_controller.h"
#include "platform/navigation_controller.h"

namespace lorvane {

namespace {

constexpr const char* kMoviesRow = "movies";

// `path` holds a fixed key, not a place on disk. Choices are told apart by it because the shown
// name changes with the language.
FileItem folderRow(const char* name, const char* key) {
    FileItem item;
    item.filename = QCoreApplication::translate("Lorvane", name).toStdString();
    item.path = key;
    item.isDir = true;
    return item;
}

}  // namespace

// The base class is built first, so it copies the database pointer before the environment is moved
// into its member.
IPodLibraryController::IPodLibraryController(DeviceLibraryEnvironment environment, QWidget* parent)
    : MediaItemListController(environment.database, parent), environment_(std::move(environment)) {
    setObjectName(QStringLiteral("iPodLibraryController"));
    setTitle(QCoreApplication::translate("Lorvane", "Music and Videos"));
    setSearchVisible(false);
    // The macro only marks the names for translation; `folderRow` looks them up.
    setItems({folderRow(QT_TRANSLATE_NOOP("Lorvane", "Movies"), kMoviesRow),
              folderRow(QT_TRANSLATE_NOOP("Lorvane", "Music"), "music")});
}

void IPodLibraryController::itemChosen(int row) {
    NavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    if (model()->item(row).path == kMoviesRow) {
        navigation->pushViewController(new MoviesController(environment_));
    } else {
        navigation->pushViewController(new MusicController(environment_));
    }
}

}  // namespace lorvane
