/*
 * Joins a search field, a filter and a model into one list, and fills the rows' media records from
 * the database. A record of unknown type goes to a background queue, which analyses and stores it,
 * then posts it to the main thread, where `deliver` puts it on the rows with that key. The view
 * counts filtered rows while the signals and the model use unfiltered ones, so `modelRow` stands
 * between them. Background work holds its own copies and reaches the list only through a guarded
 * pointer on the main thread.
 */
#include "library/screens/media_item_list.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "library/database.h"
#include "library/media_analysis.h"
#include "library/screens/file_item_list_view.h"
#include "library/screens/file_item_model.h"
#include "library/screens/screen_text.h"
#include "library/screens/search_bar.h"
#include "library/screens/search_filter.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/notification_center.h"
#include "platform/preference_keys.h"
#include "platform/theme.h"
#include "platform/work/operation_queue.h"

namespace lorvane {
namespace {

bool rememberAudioPosition() {
    return Defaults::boolean(kRememberPositionPreference, false);
}

// The thread that drops the last reference to an analysis queue waits for its running
// operation: that is this one, never the main thread.
OperationQueue& queueReleaser() {
    static OperationQueue releaser;
    return releaser;
}

}  // namespace

MediaItemList::MediaItemList(std::shared_ptr<Database> database, QWidget* parent)
    : QWidget(parent),
      database_(std::move(database)),
      model_(new FileItemModel(this)),
      filter_(new SearchFilter(this)),
      list_(new FileItemListView(this)),
      analysisQueue_(std::make_shared<OperationQueue>()) {
    // The model sorts by default, so this must come before any rows are set.
    model_->setSorted(false);
    model_->setRememberAudioPosition(rememberAudioPosition());
    filter_->setSourceModel(model_);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter_->setFilterRole(Qt::DisplayRole);

    searchBar_ = new SearchBar(list_, filter_, this);
    search_ = searchBar_->field();

    list_->setObjectName(QStringLiteral("itemList"));
    list_->setAccessibleName(lorvaneText("Items"));
    list_->setModel(filter_);
    // The list has the focus, so its key presses are watched from here to turn Enter into
    // `rowChosen`.
    list_->installEventFilter(this);
    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit rowChosen(modelRow(index.row())); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar_);
    layout->addWidget(list_, 1);
    setFocusProxy(list_);

    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        kRefreshMediaFilesNotification, [guard = QPointer(this)] {
            if (guard) {
                guard->refreshMediaFiles();
            }
        });
}

MediaItemList::~MediaItemList() {
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
    *closing_ = true;
    // The flag is already set, so a running analysis that polls it can stop early; cancelling then
    // deals with those still waiting.
    analysisQueue_->cancelAllOperations();
    // The reference is moved out and reset inside the operation, so a wait for the running
    // analysis happens on the releaser's thread.
    queueReleaser().addOperation([queue = std::move(analysisQueue_)]() mutable { queue.reset(); });
}

void MediaItemList::setEmptyText(const QString& text) {
    list_->setEmptyText(text);
}

int MediaItemList::modelRow(int viewRow) const {
    // If a search leaves only model rows 2 and 5, view row 1 gives 5.
    return filter_->mapToSource(filter_->index(viewRow, 0)).row();
}

void MediaItemList::setSearchVisible(bool visible) {
    searchBar_->setVisible(visible);
    if (!visible) {
        // Otherwise a text typed earlier could go on filtering the rows with no field in sight.
        search_->clear();
    }
}

void MediaItemList::setItems(std::vector<FileItem> items) {
    // Analyses already queued stay: `recordFor` may have queued them for these very rows, and
    // one for a row that is gone finds no row to fill.
    for (FileItem& item : items) {
        if (!item.isDir && !item.mediaFile) {
            item.mediaFile =
                recordFor(item.path, [url = item.path, closing = closing_](MediaFile& record) {
                    analyzeMediaFile(url, record, [closing] { return closing->load(); });
                });
        }
    }
    // When the paths are unchanged the model keeps its old rows and records; analyses queued above
    // still reach them, since `deliver` goes by path.
    model_->setItems(std::move(items));
    if (filter_->rowCount() > 0 && !list_->currentIndex().isValid()) {
        // Gives Enter a row to act on after the list is first filled or reset.
        list_->setCurrentIndex(filter_->index(0, 0));
    }
    list_->viewport()->update();
}

std::shared_ptr<MediaFile> MediaItemList::recordFor(const std::string& key,
                                                    std::function<void(MediaFile&)> analysis) {
    auto record = std::make_shared<MediaFile>(database_->mediaFileWithFilename(key, false));
    // Unknown type is the mark of a record never filled. One that is still unknown after its
    // analysis is queued again at the next lookup.
    if (record->mediaType != MediaTypeUnknown) {
        return record;
    }
    analysisQueue_->addOperation(
        [database = database_, key, analysis = std::move(analysis), guard = QPointer(this)] {
            // Looked up again: another list or the player may have filled it meanwhile.
            MediaFile fresh = database->mediaFileWithFilename(key, false);
            if (fresh.mediaType == MediaTypeUnknown) {
                analysis(fresh);
                database->updateMediaFile(fresh);
            }
            // Rows and widgets are touched on the main thread only, and the guard is tested there,
            // where the list is destroyed.
            runOnMain([guard, key, fresh = std::move(fresh)]() mutable {
                if (guard) {
                    guard->deliver(key, std::move(fresh));
                }
            });
        });
    // Returned at once, still unfilled; the result arrives later through `deliver`.
    return record;
}

void MediaItemList::deliver(const std::string& key, MediaFile record) {
    // Goes on after a match, as the same key may be listed more than once; this is also why the
    // record is copied and not moved.
    for (int row = 0; row < model_->rowCount(); ++row) {
        const FileItem& item = model_->item(row);
        if (item.isDir || item.path != key) {
            continue;
        }
        // The row keeps its record object (a playlist may hold it): its fields are updated.
        if (const auto& current = item.mediaFile) {
            *current = record;
            // Handing back the same object drops the cached picture and redraws the row.
            model_->setMediaFile(row, current);
        } else {
            model_->setMediaFile(row, std::make_shared<MediaFile>(record));
        }
    }
    // Sent even when no row has this key any more.
    emit mediaFileDelivered(QString::fromStdString(key));
}

void MediaItemList::refreshMediaFiles() {
    model_->setRememberAudioPosition(rememberAudioPosition());
    for (int row = 0; row < model_->rowCount(); ++row) {
        const FileItem& item = model_->item(row);
        if (!item.isDir) {
            // Only reads the store: a record still unknown is not queued for analysis here.
            model_->setMediaFile(row, std::make_shared<MediaFile>(
                                          database_->mediaFileWithFilename(item.path, false)));
        }
    }
}

void MediaItemList::updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile) {
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->item(row).mediaFile == mediaFile) {
            model_->setMediaFile(row, mediaFile);
        }
    }
}

std::vector<std::shared_ptr<MediaFile>> MediaItemList::itemMediaFiles() const {
    std::vector<std::shared_ptr<MediaFile>> files;
    for (const FileItem& item : model_->items()) {
        if (!item.isDir && item.mediaFile) {
            // Shares the rows' own objects, so a change made through this list shows once
            // `updateMediaFile` redraws the row.
            files.push_back(item.mediaFile);
        }
    }
    return files;
}

bool MediaItemList::eventFilter(QObject* watched, QEvent* event) {
    // The cast below is valid only for key events.
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == list_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        const QModelIndex current = list_->currentIndex();
        if (current.isValid()) {
            emit rowChosen(modelRow(current.row()));
            // Stops the list from handling the key as well; with no current row the key goes on to
            // it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lorvane
