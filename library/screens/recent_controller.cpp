/*
 * Lists what was played recently, from stored keys that are either file paths or addresses. reload
 * rebuilds all rows from the store; it runs at construction, after Clear and whenever the screen
 * is shown. A chosen item is played on its own.
 */
#include "library/screens/recent_controller.h"

#include <filesystem>

#include <QAction>
#include <QCoreApplication>
#include <QFile>

#include "library/recent_items.h"
#include "library/screens/file_item_model.h"
#include "library/screens/media_item_list.h"
#include "library/screens/player_presenter.h"

namespace lorvane {

namespace {

QString text(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

// The last part of a path or an address, as the row's name when the item has no title.
std::string lastComponent(const std::string& key) {
    // Trailing slashes are skipped: for "/a/b/" end is 3 and the slash before it 2, giving "b". A
    // key of slashes alone is returned whole.
    const auto end = key.find_last_not_of('/');
    if (end == std::string::npos) {
        return key;
    }
    const auto slash = key.rfind('/', end);
    // Without a slash, end - npos wraps around to end + 1, so "song" yields all 4 characters.
    return key.substr(slash == std::string::npos ? 0 : slash + 1, end - slash);
}

bool isPath(const std::string& key) {
    return !key.empty() && key.front() == '/';
}

}  // namespace

RecentController::RecentController(RecentEnvironment environment, QWidget* parent)
    : MediaItemListController(environment.database, parent),
      environment_(std::move(environment)),
      clear_(new QAction(text("Clear"), this)) {
    setObjectName(QStringLiteral("recentController"));
    setTitle(text("Recent"));
    setSearchVisible(false);
    clear_->setObjectName(QStringLiteral("clearRecentButton"));
    clear_->setToolTip(text("Clear the list of items played"));
    connect(clear_, &QAction::triggered, this, [this] {
        environment_.recent->clear();
        reload();
    });
    setRightBarActions({clear_});
    itemList()->setEmptyText(
        text("Nothing played yet. What you play appears here, to go on from where you left it."));
    reload();
}

void RecentController::reload() {
    std::vector<FileItem> rows;
    for (const std::string& key : environment_.recent->items()) {
        std::error_code error;
        // Entries filtered out here stay in the store and can show up again later. The error_code
        // overload makes a failed lookup count as absent instead of throwing.
        if ((environment_.hidden && environment_.hidden(key)) ||
            (isPath(key) && !std::filesystem::exists(key, error))) {
            continue;
        }
        FileItem row;
        row.path = key;
        row.filename =
            QFile::decodeName(QByteArray::fromStdString(lastComponent(key))).toStdString();
        // Folders and addresses get no size.
        if (isPath(key) && std::filesystem::is_regular_file(key, error)) {
            row.size = std::filesystem::file_size(key, error);
        }
        rows.push_back(std::move(row));
    }
    // Asks the store, not the rows, so Clear still works when every stored item is hidden or gone.
    clear_->setEnabled(!environment_.recent->items().empty());
    setItems(std::move(rows));
    emit reloaded();
}

// Whatever was played meanwhile is listed when the screen comes again.
void RecentController::showEvent(QShowEvent* event) {
    MediaItemListController::showEvent(event);
    reload();
}

void RecentController::itemChosen(int row) {
    const auto& chosen = model()->item(row).mediaFile;
    if (environment_.player && chosen) {
        // The list holds just this item, so nothing follows it.
        environment_.player->presentMediaPlayer(chosen, {chosen}, 0, false);
    }
}

}  // namespace lorvane
