/*
 * Shows rows in a two-column tree and hands back the index of the one picked. The constructor
 * builds every item from the rows it is given, so an item's place in the tree is its index in that
 * vector, and that index is what onSelect receives. Keyboard activation and mouse clicks both end
 * in choose(), which uses the dialog's own result as its mark that a choice was already made. Set
 * onSelect before a row can be picked, since without it the dialog just closes.
 */
#include "player/screens/selection_list.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/images.h"

namespace lorvane {

SelectionList::SelectionList(const QString& title, const std::vector<SelectionRow>& rows,
                             int checkedRow, const QString& closeText, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), checkedRow_(checkedRow) {
    setObjectName("selectionList");
    setWindowTitle(title);
    setAccessibleName(title);
    setWindowModality(Qt::WindowModal);
    auto* heading = new QLabel(title, this);
    heading->setObjectName("selectionTitle");
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSize(headingFont.pointSize() + 3);
    heading->setFont(headingFont);
    list_->setObjectName("selectionRows");
    // Rows big enough to aim at, in the lists' bold face.
    list_->setStyleSheet("QTreeView::item { padding: 7px 4px; }");
    QFont rowFont = list_->font();
    rowFont.setBold(true);
    rowFont.setPointSize(rowFont.pointSize() + 1);
    list_->setFont(rowFont);
    list_->setAccessibleName(title);
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setTextElideMode(Qt::ElideMiddle);
    // The last section would otherwise take the spare width; it belongs to the text column, and
    // the detail keeps its natural size.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_, {rows[i].text, rows[i].detail});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (static_cast<int>(i) == checkedRow) {
            item->setIcon(1, images::icon("CheckMark"));
        }
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(closeText, QDialogButtonBox::RejectRole);
    close->setObjectName("selectionCloseButton");
    // The tree lets Enter through to the dialog after activating a row, and an auto-default button
    // could then be pressed by it.
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { choose(list_->indexOfTopLevelItem(item)); });
    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { choose(list_->indexOfTopLevelItem(item)); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(420, 360);
    // A checked row of -1 or past the end starts at the first row: with 5 rows, 7 gives 0.
    const int start = checkedRow >= 0 && checkedRow < list_->topLevelItemCount() ? checkedRow : 0;
    if (list_->topLevelItemCount() > 0) {
        list_->setCurrentItem(list_->topLevelItem(start));
    }
    list_->setFocus();
}

int SelectionList::rowCount() const {
    return list_->topLevelItemCount();
}

// An index outside the list finds no item and gives an empty row.
SelectionRow SelectionList::row(int index) const {
    const auto* item = list_->topLevelItem(index);
    return item ? SelectionRow{item->text(0), item->text(1)} : SelectionRow{};
}

// One click can arrive as both itemClicked and itemActivated, depending on the desktop's style.
// The result is set before onSelect runs, so the second signal, or a call made from inside
// onSelect, returns at the guard.
void SelectionList::choose(int index) {
    if (index < 0 || index >= rowCount() || result() == QDialog::Accepted) {
        return;
    }
    setResult(QDialog::Accepted);
    if (onSelect) {
        onSelect(index);
    }
    accept();
}

}  // namespace lorvane
