#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "library/file_item.h"
#include "library/screens/file_item_list_view.h"

class QLineEdit;
class QListView;
class QSortFilterProxyModel;

namespace lorvane {

class Database;
class FileItemModel;
class OperationQueue;
class SearchBar;

// The list part of a screen of items that are not files of Documents (a media server's folder,
// the device library's movies or an album): a search field over rows in the order given, each
// item keyed in the database by its URL with the content check off. Items never analysed are
// analysed in the background one at a time, and their rows updated on the main thread. The
// screen that holds the list decides what a chosen row does.
class MediaItemList : public QWidget {
    Q_OBJECT

  public:
    explicit MediaItemList(std::shared_ptr<Database> database, QWidget* parent = nullptr);
    ~MediaItemList() override;

    // Replaces the rows, kept in the order given. Item rows (not isDir) carry their URL or key in
    // `path`; those without a record get theirs at once, and the ones never analysed are queued
    // for analysis of their URL.
    void setItems(std::vector<FileItem> items);
    // Looks an item's record up; a record never filled is analysed on the list's queue by
    // `analysis` (which fills it; the record is stored after) and set on its row when done.
    std::shared_ptr<MediaFile> recordFor(const std::string& key,
                                         std::function<void(MediaFile&)> analysis);
    // The top-level lists have no search.
    void setSearchVisible(bool visible);

    // Every item row's record read again (the notification "RefreshMediaFilesNotification").
    void refreshMediaFiles();
    // The row whose record is this very object redraws (the player changed it).
    void updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile);
    // The records of all item rows, folders skipped, in list order (whatever the search shows).
    std::vector<std::shared_ptr<MediaFile>> itemMediaFiles() const;

    FileItemModel* model() const { return model_; }
    QListView* listView() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    // The model row shown at this row of the view.
    int modelRow(int viewRow) const;
    void setEmptyText(const QString& text);
    void setLoading(bool loading) { list_->setLoading(loading); }
    bool isLoading() const { return list_->isLoading(); }

  signals:
    // A row was chosen by click or Enter: its model row.
    void rowChosen(int row);
    // An item's analysis reached its row (for those who wait on it).
    void mediaFileDelivered(const QString& url);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void deliver(const std::string& key, MediaFile record);

    const std::shared_ptr<Database> database_;
    FileItemModel* model_;
    QSortFilterProxyModel* filter_;
    FileItemListView* list_;
    QLineEdit* search_;
    SearchBar* searchBar_;
    // One analysis at a time; released on another thread, so that leaving a list never waits for
    // a slow network analysis.
    std::shared_ptr<OperationQueue> analysisQueue_;
    // Tripped when the list goes: an analysis waiting on a network peer gives up.
    const std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    int refreshObserver_ = 0;
};

}  // namespace lorvane
