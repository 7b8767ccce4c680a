#pragma once

#include <QStyledItemDelegate>

namespace lorvane {

// Draws one row of a folder list, 60 pixels high: the picture in an 80-pixel column, the name,
// the details and the position under it, and the size at the right.
class FileItemCell : public QStyledItemDelegate {
    Q_OBJECT

  public:
    static constexpr int kHeight = 60;
    static constexpr int kPictureWidth = 80;
    static constexpr int kPictureHeight = 45;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace lorvane
