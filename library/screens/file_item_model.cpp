/*
 * Keeps the rows of a list in a vector and answers the view's questions about them role by role.
 * Rows are placed by `fileItemLess` while sorting is on, and the insert position is found by
 * binary search, so the vector must already be in that order. Preview images are converted on
 * first request and cached by path; replacing a record, renaming, removing or resetting drops what
 * was cached. Changes of rows are announced to the views around the edit of the vector.
 */
#include "library/screens/file_item_model.h"

#include <algorithm>

#include <QFile>

#include "library/file_item_text.h"

namespace lorvane {
namespace {

// Copies by length, byte for byte. The cache keys and `PathRole` both come from here, so a path
// need not be valid text in any encoding.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString placeholder(const FileItem& item) {
    if (item.isDir) {
        return item.isPasswordFolder ? QStringLiteral("LockFolderPlaceholder")
                                     : QStringLiteral("FolderPlaceholder");
    }
    // An item without a record counts as unknown and gets the last placeholder.
    const int type = item.mediaFile ? item.mediaFile->mediaType : MediaTypeUnknown;
    if (type == MediaTypeVideo) {
        return QStringLiteral("VideoItemPlaceholder");
    }
    if (type == MediaTypeAudio || type == MediaTypePlaylist) {
        return QStringLiteral("AudioItemPlaceholder");
    }
    return QStringLiteral("UnknownItemPlaceholder");
}

}  // namespace

FileItemModel::FileItemModel(QObject* parent) : QAbstractListModel(parent) {}

int FileItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant FileItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const FileItem& file = item(index.row());
    const MediaFile* record = file.mediaFile.get();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QFile::decodeName(bytes(rowName(file.filename)));
        case DetailsRole:
            return file.isDir || !record ? QString() : QString::fromStdString(detailsText(*record));
        case PositionRole:
            return file.isDir || !record
                       ? QString()
                       : QString::fromStdString(positionText(*record, rememberAudioPosition_));
        case SizeRole:
            // The ending is matched with its case: "a.stream" shows no size, "a.STREAM" does.
            return file.isDir || !showsSizes_ || file.filename.ends_with(".stream")
                       ? QString()
                       : QString::fromStdString(sizeText(file.size));
        case PictureRole: {
            if (!file.isDir && record && record->previewImage && !record->previewImage->empty()) {
                const QByteArray key = bytes(file.path);
                // An entry is reused until `setMediaFile`, `renameItem`, `removePath` or a reset
                // drops it, so a new preview put into the same record shows only after
                // `setMediaFile`.
                auto cached = pictures_.find(key);
                if (cached == pictures_.end()) {
                    const Image& image = *record->previewImage;
                    QImage picture(image.rgba.data(), image.width, image.height, image.width * 4,
                                   QImage::Format_RGBA8888);
                    // The `QImage` above only borrows the record's pixels, at four bytes each (a
                    // row of 80 takes 320). The deep copy lets the cached picture outlive the
                    // record.
                    cached = pictures_.insert(key, picture.copy());
                }
                return *cached;
            }
            return placeholder(file);
        }
        case IsDirRole:
            return file.isDir;
        case PathRole:
            return bytes(file.path);
        default:
            return {};
    }
}

int FileItemModel::rowOfPath(const std::string& path) const {
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const FileItem& item) { return item.path == path; });
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

bool FileItemModel::setItems(std::vector<FileItem> items) {
    if (sorted_) {
        // Sorting comes before the comparison, so with sorting on, the same paths in another order
        // count as unchanged.
        std::sort(items.begin(), items.end(), fileItemLess);
    }
    const bool same =
        std::equal(items.begin(), items.end(), items_.begin(), items_.end(),
                   [](const FileItem& a, const FileItem& b) { return a.path == b.path; });
    // Skipping the reset lets the view keep its current row and selection, which a reset would
    // clear.
    if (same) {
        return false;
    }
    beginResetModel();
    items_ = std::move(items);
    pictures_.clear();
    endResetModel();
    return true;
}

int FileItemModel::sortedRow(const FileItem& item) const {
    if (!sorted_) {
        return static_cast<int>(items_.size());
    }
    // Takes the place after any equal items. `setSorted` only sets a flag and reorders nothing, so
    // it belongs before the rows are filled.
    return static_cast<int>(std::upper_bound(items_.begin(), items_.end(), item, fileItemLess) -
                            items_.begin());
}

int FileItemModel::insertItem(FileItem item) {
    if (rowOfPath(item.path) >= 0) {
        return -1;
    }
    // The row is worked out first because the views must be told its number before the vector
    // changes.
    const int row = sortedRow(item);
    beginInsertRows({}, row, row);
    items_.insert(items_.begin() + row, std::move(item));
    endInsertRows();
    return row;
}

bool FileItemModel::removePath(const std::string& path) {
    const int row = rowOfPath(path);
    if (row < 0) {
        return false;
    }
    beginRemoveRows({}, row, row);
    // `path` may refer to the string inside the row itself, so it is read before the row is
    // erased.
    pictures_.remove(bytes(path));
    items_.erase(items_.begin() + row);
    endRemoveRows();
    return true;
}

int FileItemModel::renameItem(int row, const std::string& filename, const std::string& path) {
    // A copy, since the row is erased before the item is inserted again.
    FileItem renamed = item(row);
    pictures_.remove(bytes(renamed.path));
    renamed.filename = filename;
    renamed.path = path;
    beginRemoveRows({}, row, row);
    items_.erase(items_.begin() + row);
    endRemoveRows();
    // Counted without the old row: if "a" of a, b, c becomes "d" and sorts last, b and c remain
    // and the new row is 2.
    const int newRow = sortedRow(renamed);
    beginInsertRows({}, newRow, newRow);
    items_.insert(items_.begin() + newRow, std::move(renamed));
    endInsertRows();
    return newRow;
}

void FileItemModel::setMediaFile(int row, std::shared_ptr<MediaFile> mediaFile) {
    FileItem& file = items_.at(static_cast<std::size_t>(row));
    file.mediaFile = std::move(mediaFile);
    // Must come before the redraw, or `data` would hand out the old record's picture again.
    pictures_.remove(bytes(file.path));
    redraw(row);
}

void FileItemModel::setPasswordFolder(int row, bool locked) {
    items_.at(static_cast<std::size_t>(row)).isPasswordFolder = locked;
    redraw(row);
}

void FileItemModel::setRememberAudioPosition(bool remember) {
    rememberAudioPosition_ = remember;
    // An empty list has no first or last index to report.
    if (!items_.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

void FileItemModel::redraw(int row) {
    emit dataChanged(index(row), index(row));
}

}  // namespace lorvane
