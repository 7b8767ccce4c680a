/*
 * Paints one row of the file list: the picture at the left, the title with the size at its right,
 * and an optional second line with details and position. All texts and the picture come from the
 * model's roles through the index, and nothing is kept between calls. The widths are worked out
 * from the right edge inwards, so that long titles and details are shortened before they reach the
 * size or position.
 */
#include "library/screens/file_item_cell.h"

#include <QPainter>

#include "library/screens/file_item_model.h"
#include "platform/images.h"
#include "platform/theme.h"

namespace lorvane {
namespace {

constexpr int kMargin = 8;

}  // namespace

QSize FileItemCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // As narrow as the picture: the list makes each row as wide as itself, and a wider hint
    // would push the size column out of a narrow window behind a horizontal scroll bar.
    return {kPictureWidth + kMargin * 2, kHeight};
}

void FileItemCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // The painter is shared with the other rows, so pen and font changes are undone by the restore
    // at the end.
    painter->save();
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QColor fill = theme::kAccent;
        // An alpha of 90 out of 255 lets about a third of the accent colour through, so the text
        // stays legible on it. Selection takes precedence over the hover fill.
        fill.setAlpha(90);
        painter->fillRect(rect, fill);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(rect, theme::kSurfaceRaised);
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(theme::kAccent);
        // A one-pixel outline drawn on the full rectangle would spill one pixel past the right and
        // bottom edges.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->setPen(theme::kSurfaceRaised);
    painter->drawLine(rect.left() + kPictureWidth + kMargin, rect.bottom(), rect.right(),
                      rect.bottom());

    // The picture, fitted and centred in its column.
    const QRect pictureRect(rect.left() + kMargin / 2, rect.top() + (kHeight - kPictureHeight) / 2,
                            kPictureWidth, kPictureHeight);
    const QVariant picture = index.data(FileItemModel::PictureRole);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (picture.typeId() == QMetaType::QImage) {
        // Scaled to device pixels, then drawn into a target in logical units, which keeps it sharp
        // on dense screens. At a ratio of 2, an image scaled to 120 by 80 pixels fills a target of
        // 60 by 40.
        const QImage image = picture.value<QImage>().scaled(
            pictureRect.size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QRect target(QPoint(0, 0), image.size() / ratio);
        target.moveCenter(pictureRect.center());
        painter->drawImage(target, image);
    } else {
        // Without an image, the role's value is taken as a picture name.
        painter->drawPixmap(pictureRect,
                            images::pixmap(picture.toString(), pictureRect.size(), ratio));
    }

    const int textLeft = pictureRect.right() + kMargin * 2;
    const QString size = index.data(FileItemModel::SizeRole).toString();
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QFontMetrics smallMetrics(small);
    // The margin is the gap between title and size. A size text 40 wide reserves 48, so the title
    // ends 56 short of the right edge; an empty size reserves nothing.
    const int sizeWidth = size.isEmpty() ? 0 : smallMetrics.horizontalAdvance(size) + kMargin;
    const int textRight = rect.right() - kMargin - sizeWidth;

    QFont title = option.font;
    title.setWeight(QFont::DemiBold);
    const QFontMetrics titleMetrics(title);
    const QString details = index.data(FileItemModel::DetailsRole).toString();
    const QString position = index.data(FileItemModel::PositionRole).toString();
    const bool twoLines = !details.isEmpty() || !position.isEmpty();
    // A lone title is centred in the row; with a second line it moves up to leave room below.
    const int titleTop = twoLines ? rect.top() + 10 : rect.center().y() - titleMetrics.height() / 2;
    painter->setFont(title);
    painter->setPen(theme::kText);
    painter->drawText(QRect(textLeft, titleTop, textRight - textLeft, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                              Qt::ElideMiddle, textRight - textLeft));
    if (twoLines) {
        painter->setFont(small);
        painter->setPen(theme::kSecondaryText);
        // This line runs to the right margin, ignoring the size column, because the size sits on
        // the line above.
        const QRect line(textLeft, titleTop + titleMetrics.height() + 4,
                         rect.right() - kMargin - textLeft, smallMetrics.height());
        // Details give way to the position: one 30 wide takes 46 from them, including a gap of two
        // margins.
        const int positionWidth =
            position.isEmpty() ? 0 : smallMetrics.horizontalAdvance(position) + kMargin * 2;
        painter->drawText(
            line.adjusted(0, 0, -positionWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
            smallMetrics.elidedText(details, Qt::ElideRight, line.width() - positionWidth));
        painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter, position);
    }
    if (!size.isEmpty()) {
        painter->setFont(small);
        painter->setPen(theme::kSecondaryText);
        // On the title's line: the right column reads size over position.
        painter->drawText(
            QRect(textRight, titleTop, rect.right() - kMargin - textRight, titleMetrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, size);
    }
    painter->restore();
}

}  // namespace lorvane
