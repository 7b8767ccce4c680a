#pragma once

#include <QStyledItemDelegate>

namespace lorvane {

// Draws one row of the colour picker: a rounded swatch with a thin black border over the row's
// highlight (so a highlighted row still shows its colour), and the check mark of the chosen row
// at the right. Every row keeps the check mark's room, so all swatches are equally wide.
class ColorPickerCell : public QStyledItemDelegate {
  public:
    // The row's colour (QColor) and whether it carries the check mark (bool).
    static constexpr int kColourRole = Qt::UserRole + 1;
    static constexpr int kCheckedRole = Qt::UserRole + 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace lorvane
