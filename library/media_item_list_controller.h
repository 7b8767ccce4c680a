#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/file_item.h"
#include "platform/view_controller.h"

class QLineEdit;
class QListView;
class QSortFilterProxyModel;

namespace lorvane {

class Database;
class FileItemModel;
class OperationQueue;

// A list of folders and media items that are not files of Documents (the device library's
// albums and songs, a media server's containers and items), drawn with the documents browser's
// rows, with a search field that keeps the rows whose name holds the text (any case). Items are
// keyed by `FileItem::path` (a URL or library key); their records come from the database with
// the fingerprint check off. Subclasses fill the rows and say what choosing one does.
class MediaItemListController : public ViewController {
    Q_OBJECT

  public:
    explicit MediaItemListController(std::shared_ptr<Database> database, QWidget* parent = nullptr);
    ~MediaItemListController() override;

    // The top-level lists have no search.
    void setSearchVisible(bool visible);
    // Replaces the rows, kept in the order given.
    void setItems(std::vector<FileItem> items);

    // The records of every item row (folders skipped), in list order.
    std::vector<std::shared_ptr<MediaFile>> itemMediaFiles() const;
    // Every item row's record read again ("RefreshMediaFilesNotification").
    void refreshMediaFiles();
    // The row whose record is this very object redraws (the player changed it).
    void updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile);

    // The row at a model row, as if clicked.
    void openRow(int row);

    FileItemModel* model() const { return model_; }
    QListView* listView() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    const std::shared_ptr<Database>& database() const { return database_; }

  signals:
    // An item's analysis has reached its row (for those who wait on it).
    void mediaFileDelivered(const QString& key);

  protected:
    // A row was chosen (model row).
    virtual void itemChosen(int row) = 0;
    // Looks the item's record up; a record never filled is analysed on the screen's queue by
    // `analysis` (which fills it; the record is stored after) and set on its row when done.
    std::shared_ptr<MediaFile> recordFor(const std::string& key,
                                         std::function<void(MediaFile&)> analysis);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void deliver(const std::string& key, MediaFile record);
    int sourceRow(int viewRow) const;

    const std::shared_ptr<Database> database_;
    FileItemModel* model_;
    QSortFilterProxyModel* filter_;
    QListView* list_;
    QLineEdit* search_;
    QWidget* searchRow_;
    // One analysis at a time; handed to a releasing thread when the screen goes.
    std::shared_ptr<OperationQueue> analysisQueue_;
    int refreshObserver_ = 0;
};

}  // namespace lorvane
