/*
 * Sets up a flat list whose rows a delegate draws, and paints a line of text over the viewport
 * when the model has no rows. The three setters store a value and schedule a repaint; `paintEvent`
 * then picks the line, with loading ahead of a search text and that ahead of the list's own text.
 */
#include "library/screens/file_item_list_view.h"

#include <QCoreApplication>
#include <QPainter>

#include "library/screens/file_item_cell.h"
#include "platform/theme.h"

namespace lorvane {

FileItemListView::FileItemListView(QWidget* parent) : QListView(parent) {
    setItemDelegate(new FileItemCell(this));
    setUniformItemSizes(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Rows follow the width; long names are elided instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
}

void FileItemListView::setEmptyText(const QString& text) {
    emptyText_ = text;
    viewport()->update();
}

void FileItemListView::setLoading(bool loading) {
    loading_ = loading;
    viewport()->update();
}

void FileItemListView::setSearchText(const QString& text) {
    searchText_ = text;
    viewport()->update();
}

QString FileItemListView::shownEmptyText() const {
    if (loading_) {
        return QCoreApplication::translate("Lorvane", "Loading…");
    }
    if (!searchText_.isEmpty()) {
        return QCoreApplication::translate("Lorvane", "No results for \u201c%1\u201d.")
            .arg(searchText_);
    }
    return emptyText_;
}

void FileItemListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    const QString text = shownEmptyText();
    // The count comes from the model set on the view, so behind a filter, rows hidden by a search
    // count as absent.
    if (model() && model()->rowCount() == 0 && !text.isEmpty()) {
        QPainter painter(viewport());
        painter.setPen(theme::kSecondaryText);
        // In a viewport 320 pixels wide the text wraps within 288, starting 24 below the top.
        painter.drawText(viewport()->rect().adjusted(16, 24, -16, 0),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
}

}  // namespace lorvane
