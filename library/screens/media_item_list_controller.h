#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "library/file_item.h"
#include "platform/dispatch.h"
#include "platform/view_controller.h"

class QLineEdit;
class QListView;

namespace lorvane {

class Database;
class FileItemModel;
class MediaItemList;

// A screen that is one list of folders and media items that are not files of Documents (the
// device library's albums and songs), with the search of `MediaItemList`. Subclasses fill the
// rows and say what choosing one does.
class MediaItemListController : public ViewController {
    Q_OBJECT

  public:
    explicit MediaItemListController(std::shared_ptr<Database> database, QWidget* parent = nullptr);

    void setSearchVisible(bool visible);
    void setItems(std::vector<FileItem> items);
    std::vector<std::shared_ptr<MediaFile>> itemMediaFiles() const;
    void refreshMediaFiles();
    void updateMediaFile(const std::shared_ptr<MediaFile>& mediaFile);

    // The row at a model row, as if clicked.
    void openRow(int row);
    // The rows are still being read (see loadInBackground).
    bool isLoading() const;

    MediaItemList* itemList() const { return list_; }
    FileItemModel* model() const;
    QListView* listView() const;
    QLineEdit* searchField() const;
    const std::shared_ptr<Database>& database() const { return database_; }

  signals:
    // An item's analysis has reached its row (for those who wait on it).
    void mediaFileDelivered(const QString& key);
    // The rows read in the background are shown.
    void itemsLoaded();

  protected:
    // A row was chosen (model row).
    virtual void itemChosen(int row) = 0;
    std::shared_ptr<MediaFile> recordFor(const std::string& key,
                                         std::function<void(MediaFile&)> analysis);
    // Reads what the rows are made of with `read` on a background thread (a folder walk that
    // reads tags takes long) and gives it to `show` on the main thread if this screen is still
    // there. The list says it is loading meanwhile; leaving never waits for it.
    template <typename Result>
    void loadInBackground(std::function<Result()> read, std::function<void(Result)> show) {
        setLoading(true);
        runInBackground([guard = QPointer(this), read = std::move(read), show = std::move(show)] {
            auto result = std::make_shared<Result>(read());
            runOnMain([guard, show, result] {
                if (guard) {
                    show(std::move(*result));
                    guard->setLoading(false);
                    emit guard->itemsLoaded();
                }
            });
        });
    }

  private:
    void setLoading(bool loading);

    const std::shared_ptr<Database> database_;
    MediaItemList* list_;
};

}  // namespace lorvane
