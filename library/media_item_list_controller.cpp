#include "library/media_item_list_controller.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "library/database.h"
#include "library/file_item_cell.h"
#include "library/file_item_model.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/notification_center.h"
#include "platform/operation_queue.h"
#include "platform/theme.h"

namespace lorvane {

namespace {

QString lorvaneText(const char* text) {
    return QCoreApplication::translate("Lorvane", text);
}

// Lets an analysis queue finish its running operation away from the main thread.
OperationQueue& queueReleaser() {
    static OperationQueue releaser;
    return releaser;
}

}  // namespace

MediaItemListController::MediaItemListController(std::shared_ptr<Database> database,
                                                 QWidget* parent)
    : ViewController(parent),
      database_(std::move(database)),
      model_(new FileItemModel(this)),
      filter_(new QSortFilterProxyModel(this)),
      list_(new QListView(this)),
      search_(new QLineEdit(this)),
      searchRow_(new QWidget(this)),
      analysisQueue_(std::make_shared<OperationQueue>()) {
    model_->setSorted(false);
    model_->setRememberAudioPosition(
        Defaults::boolean("RememberPositionForAudioFilesPreference", false));
    filter_->setSourceModel(model_);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter_->setFilterRole(Qt::DisplayRole);

    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(lorvaneText("Search"));
    search_->setAccessibleName(lorvaneText("Search"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, filter_,
            &QSortFilterProxyModel::setFilterFixedString);
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (searchRow_->isVisible()) {
            search_->setFocus(Qt::ShortcutFocusReason);
            search_->selectAll();
        }
    });
    search_->installEventFilter(this);

    list_->setObjectName(QStringLiteral("itemList"));
    list_->setAccessibleName(lorvaneText("Items"));
    list_->setModel(filter_);
    list_->setItemDelegate(new FileItemCell(list_));
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFrameShape(QFrame::NoFrame);
    list_->installEventFilter(this);
    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& index) { openRow(sourceRow(index.row())); });

    searchRow_->setAutoFillBackground(true);
    QPalette searchPalette = searchRow_->palette();
    searchPalette.setColor(QPalette::Window, theme::kWindow);
    searchRow_->setPalette(searchPalette);
    auto* searchLayout = new QVBoxLayout(searchRow_);
    searchLayout->setContentsMargins(8, 6, 8, 6);
    searchLayout->addWidget(search_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchRow_);
    layout->addWidget(list_, 1);
    setFocusProxy(list_);

    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        "RefreshMediaFilesNotification", [guard = QPointer(this)] {
            if (guard) {
                guard->refreshMediaFiles();
            }
        });
}

MediaItemListController::~MediaItemListController() {
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
    analysisQueue_->cancelAllOperations();
    queueReleaser().addOperation([queue = std::move(analysisQueue_)]() mutable { queue.reset(); });
}

void MediaItemListController::setSearchVisible(bool visible) {
    searchRow_->setVisible(visible);
    if (!visible) {
        search_->clear();
    }
}

void MediaItemListController::setItems(std::vector<FileItem> items) {
    model_->setItems(std::move(items));
    if (filter_->rowCount() > 0 && !list_->currentIndex().isValid()) {
        list_->setCurrentIndex(filter_->index(0, 0));
    }
}

std::vector<std::shared_ptr<MediaFile>> MediaItemListController::itemMediaFiles() const {
    std::vector<std::shared_ptr<MediaFile>> files;
    for (const FileItem& item : model_->items()) {
        if (!item.isDir && item.mediaFile) {
            files.push_back(item.mediaFile);
        }
    }
    return files;
}

void MediaItemListController::refreshMediaFiles() {
    model_->setRememberAudioPosition(
        Defaults::boolean("RememberPositionForAudioFilesPreference", false));
    for (int row = 0; row < model_->rowCount(); ++row) {
        const FileItem& item = model_->item(row);
        if (!item.isDir && item.mediaFile) {
            model_->setMediaFile(row, std::make_shared<MediaFile>(
                                          database_->mediaFileWithFilename(item.path, false)));
        }
    }
}

void MediaItemListController::updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile) {
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->item(row).mediaFile == mediaFile) {
            model_->setMediaFile(row, mediaFile);
        }
    }
}

void MediaItemListController::openRow(int row) {
    if (row >= 0 && row < model_->rowCount()) {
        itemChosen(row);
    }
}

std::shared_ptr<MediaFile> MediaItemListController::recordFor(
    const std::string& key, std::function<void(MediaFile&)> analysis) {
    auto record = std::make_shared<MediaFile>(database_->mediaFileWithFilename(key, false));
    if (record->mediaType == MediaTypeUnknown) {
        analysisQueue_->addOperation(
            [database = database_, key, analysis = std::move(analysis), guard = QPointer(this)] {
                MediaFile fresh = database->mediaFileWithFilename(key, false);
                if (fresh.mediaType == MediaTypeUnknown) {
                    analysis(fresh);
                    database->updateMediaFile(fresh);
                }
                runOnMain([guard, key, fresh = std::move(fresh)]() mutable {
                    if (guard) {
                        guard->deliver(key, std::move(fresh));
                    }
                });
            });
    }
    return record;
}

void MediaItemListController::deliver(const std::string& key, MediaFile record) {
    const int row = model_->rowOfPath(key);
    if (row < 0) {
        return;
    }
    // The row keeps its record object (a playlist may hold it): its fields are updated.
    if (const auto& current = model_->item(row).mediaFile) {
        *current = std::move(record);
        model_->setMediaFile(row, current);
    } else {
        model_->setMediaFile(row, std::make_shared<MediaFile>(std::move(record)));
    }
    emit mediaFileDelivered(QString::fromStdString(key));
}

int MediaItemListController::sourceRow(int viewRow) const {
    return filter_->mapToSource(filter_->index(viewRow, 0)).row();
}

bool MediaItemListController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == search_ && key->key() == Qt::Key_Down) {
            list_->setFocus();
            if (filter_->rowCount() > 0 && !list_->currentIndex().isValid()) {
                list_->setCurrentIndex(filter_->index(0, 0));
            }
            return true;
        }
        if (watched == list_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            list_->currentIndex().isValid()) {
            openRow(sourceRow(list_->currentIndex().row()));
            return true;
        }
    }
    return ViewController::eventFilter(watched, event);
}

}  // namespace lorvane
