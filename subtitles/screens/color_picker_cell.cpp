#include "subtitles/screens/color_picker_cell.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/theme.h"

namespace lorvane {

namespace {

constexpr int kRowHeight = 44;
constexpr int kAccessoryWidth = 28;

}  // namespace

void ColorPickerCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool current = option.state & QStyle::State_HasFocus;
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillRect(row, current || hovered ? theme::kSurfaceRaised : theme::kSurface);
    if (current && (option.state & QStyle::State_Active)) {
        painter->setPen(QPen(theme::kAccent, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    const QRectF swatch = QRectF(row).adjusted(10.5, 5.5, -10.5 - kAccessoryWidth, -5.5);
    QPainterPath rounded;
    rounded.addRoundedRect(swatch, 5, 5);
    painter->fillPath(rounded, index.data(kColourRole).value<QColor>());
    painter->setPen(QPen(Qt::black, 1));
    painter->drawPath(rounded);

    if (index.data(kCheckedRole).toBool()) {
        const QRectF mark(swatch.right() + 8, row.center().y() - 6, 14, 11);
        QPainterPath tick;
        tick.moveTo(mark.left(), mark.top() + mark.height() * 0.55);
        tick.lineTo(mark.left() + mark.width() * 0.38, mark.bottom());
        tick.lineTo(mark.right(), mark.top());
        painter->setPen(QPen(theme::kAccent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(tick);
    }
    painter->restore();
}

QSize ColorPickerCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {200, kRowHeight};
}

}  // namespace lorvane
