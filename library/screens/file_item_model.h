#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QHash>
#include <QImage>

#include "library/file_item.h"

namespace lorvane {

// The rows of one folder list, sorted folders first and then by name bytes. Rows read their
// texts and pictures through the roles below; changes of an item's record or lock redraw its
// row.
class FileItemModel : public QAbstractListModel {
    Q_OBJECT

  public:
    enum Role {
        DetailsRole = Qt::UserRole + 1,
        PositionRole,
        SizeRole,
        PictureRole,  // QImage, or the name of the placeholder artwork as a QString
        IsDirRole,
        PathRole,  // QByteArray, the path's bytes
    };

    explicit FileItemModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const std::vector<FileItem>& items() const { return items_; }
    const FileItem& item(int row) const { return items_.at(static_cast<std::size_t>(row)); }
    // The row of the item with this path, or -1.
    int rowOfPath(const std::string& path) const;

    // Replaces the list (sorted here). False, keeping the old list, when the paths are the same.
    bool setItems(std::vector<FileItem> items);
    // Inserts in sorted order; returns the row, or -1 when an item with that path is listed.
    int insertItem(FileItem item);
    // Drops the first item with that path; false when there is none.
    bool removePath(const std::string& path);
    // Renames an item in place and moves its row to its sorted place; returns the new row.
    int renameItem(int row, const std::string& filename, const std::string& path);
    void setMediaFile(int row, std::shared_ptr<MediaFile> mediaFile);
    void setPasswordFolder(int row, bool locked);

    void setRememberAudioPosition(bool remember);
    // Off: rows stay in the order given (a library's query order, an album's track order).
    void setSorted(bool sorted) { sorted_ = sorted; }
    // Items whose size is unknown (a media server's) show none.
    void setShowsSizes(bool shows) { showsSizes_ = shows; }

  private:
    int sortedRow(const FileItem& item) const;
    void redraw(int row);

    std::vector<FileItem> items_;
    bool rememberAudioPosition_ = false;
    bool sorted_ = true;
    bool showsSizes_ = true;
    mutable QHash<QByteArray, QImage> pictures_;  // decoded previews by path
};

}  // namespace lorvane
