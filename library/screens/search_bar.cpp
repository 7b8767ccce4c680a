/*
 * Ties a text field to a proxy filter and a list view. The constructor connects each text change
 * straight to the filter, and to the list as well when it is a FileItemListView, so the bar keeps
 * no search text of its own. A shortcut on the screen and an event filter on the field handle the
 * keyboard. The list and the filter are borrowed, and both must outlive the bar's use of them.
 */
#include "library/screens/search_bar.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "library/screens/file_item_list_view.h"
#include "library/screens/search_filter.h"
#include "platform/theme.h"

namespace lorvane {

SearchBar::SearchBar(QListView* list, QSortFilterProxyModel* filter, QWidget* screen)
    : QWidget(screen), list_(list), filter_(filter), field_(new QLineEdit(this)) {
    const QString search = QCoreApplication::translate("Lorvane", "Search");
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setPlaceholderText(search);
    field_->setAccessibleName(search);
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    // A plain proxy gets Qt's fixed-string match instead, which follows that proxy's own case
    // sensitivity and key column and does not fold accents.
    if (auto* search = dynamic_cast<SearchFilter*>(filter_)) {
        connect(field_, &QLineEdit::textChanged, search, &SearchFilter::setSearchText);
    } else {
        connect(field_, &QLineEdit::textChanged, filter_,
                &QSortFilterProxyModel::setFilterFixedString);
    }
    if (auto* files = dynamic_cast<FileItemListView*>(list)) {
        connect(field_, &QLineEdit::textChanged, files, &FileItemListView::setSearchText);
    }

    auto* find = new QShortcut(QKeySequence::Find, screen);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this, screen] {
        // The shortcut belongs to the screen and stays active while the bar is hidden, so the
        // bar's own visibility is tested here.
        if (isVisibleTo(screen)) {
            field_->setFocus(Qt::ShortcutFocusReason);
            field_->selectAll();
        }
    });

    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::kWindow);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(field_);
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        list_->setFocus();
        // Rows are counted after filtering. A row that is already current stays so, and with no
        // rows left only the focus moves.
        if (filter_->rowCount() > 0 && !list_->currentIndex().isValid()) {
            list_->setCurrentIndex(filter_->index(0, 0));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lorvane
