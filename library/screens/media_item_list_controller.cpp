/*
 * Shows one list widget as a whole screen and forwards nearly every call to it, so the rows live
 * in the list and its model, not here. Events come back the other way: a row chosen in the list
 * passes through the bounds check in openRow before the subclass's itemChosen sees it, and an
 * analysis delivered to the list is emitted again as this screen's own signal.
 */
#include "library/screens/media_item_list_controller.h"

#include <QVBoxLayout>

#include "library/screens/file_item_model.h"
#include "library/screens/media_item_list.h"

namespace lorvane {

MediaItemListController::MediaItemListController(std::shared_ptr<Database> database,
                                                 QWidget* parent)
    : ViewController(parent), database_(database), list_(new MediaItemList(database, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // Focus given to the screen lands on the list.
    setFocusProxy(list_);
    connect(list_, &MediaItemList::rowChosen, this, &MediaItemListController::openRow);
    connect(list_, &MediaItemList::mediaFileDelivered, this,
            &MediaItemListController::mediaFileDelivered);
}

void MediaItemListController::setSearchVisible(bool visible) {
    list_->setSearchVisible(visible);
}

void MediaItemListController::setItems(std::vector<FileItem> items) {
    list_->setItems(std::move(items));
}

std::vector<std::shared_ptr<MediaFile>> MediaItemListController::itemMediaFiles() const {
    return list_->itemMediaFiles();
}

void MediaItemListController::refreshMediaFiles() {
    list_->refreshMediaFiles();
}

void MediaItemListController::updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile) {
    list_->updateMediaFile(mediaFile);
}

void MediaItemListController::openRow(int row) {
    // With three rows, 0 to 2 pass while -1 and 3 are dropped. Subclasses use the row as an index
    // without checking it again.
    if (row >= 0 && row < list_->model()->rowCount()) {
        itemChosen(row);
    }
}

bool MediaItemListController::isLoading() const {
    return list_->isLoading();
}

// loadInBackground passes true before the read starts and false only after its show callback has
// run, so isLoading() still holds while the rows are being set.
void MediaItemListController::setLoading(bool loading) {
    list_->setLoading(loading);
}

FileItemModel* MediaItemListController::model() const {
    return list_->model();
}

QListView* MediaItemListController::listView() const {
    return list_->listView();
}

QLineEdit* MediaItemListController::searchField() const {
    return list_->searchField();
}

std::shared_ptr<MediaFile> MediaItemListController::recordFor(
    const std::string& key, std::function<void(MediaFile&)> analysis) {
    return list_->recordFor(key, std::move(analysis));
}

}  // namespace lorvane
