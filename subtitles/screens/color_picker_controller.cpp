#include "subtitles/screens/color_picker_controller.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/navigation_controller.h"
#include "platform/theme.h"
#include "subtitles/screens/color_picker_cell.h"
#include "subtitles/subtitle_settings.h"

namespace lorvane {

namespace {

// The application's string table, with the English text as key.
QString localized(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

}  // namespace

ColorPickerController::ColorPickerController(const QColor& colour,
                                             ColorPickerControllerDelegate* delegate,
                                             QWidget* parent)
    : ViewController(parent),
      colour_(colour),
      delegate_(delegate),
      list_(new QListWidget(this)),
      selectedColor_(subtitleColourRow(colour)) {
    setObjectName(QStringLiteral("colorPickerController"));
    setTitle(localized("Select Color"));

    list_->setObjectName(QStringLiteral("colorList"));
    list_->setAccessibleName(localized("Colors"));
    list_->setItemDelegate(new ColorPickerCell(list_));
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(0);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; border: none; }").arg(theme::kWindow.name()));
    const auto& colours = subtitleColours();
    for (std::size_t row = 0; row < colours.size(); ++row) {
        // The name is what a screen reader says and what typing its first letters finds.
        auto* item = new QListWidgetItem(localized(colours[row].name), list_);
        item->setData(ColorPickerCell::kColourRole, colours[row].colour);
        item->setData(ColorPickerCell::kCheckedRole, static_cast<int>(row) == selectedColor_);
        item->setData(Qt::AccessibleDescriptionRole,
                      static_cast<int>(row) == selectedColor_ ? localized("Selected") : QString());
    }
    connect(list_, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { choose(index.row()); });
    connect(list_, &QListWidget::activated, this,
            [this](const QModelIndex& index) { choose(index.row()); });

    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] {
        if (NavigationController* navigation = navigationController()) {
            navigation->popViewController();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    setFocusProxy(list_);
}

void ColorPickerController::viewWillAppear() {
    // The keyboard starts on the checked colour, shown in the middle; without one, at the top.
    if (selectedColor_ >= 0) {
        list_->setCurrentRow(selectedColor_);
        list_->scrollToItem(list_->item(selectedColor_), QAbstractItemView::PositionAtCenter);
    } else {
        list_->setCurrentRow(0);
    }
    list_->setFocus();
}

void ColorPickerController::choose(int row) {
    if (row < 0 || row >= list_->count()) {
        return;
    }
    if (selectedColor_ >= 0) {
        list_->item(selectedColor_)->setData(ColorPickerCell::kCheckedRole, false);
        list_->item(selectedColor_)->setData(Qt::AccessibleDescriptionRole, QString());
    }
    list_->item(row)->setData(ColorPickerCell::kCheckedRole, true);
    list_->item(row)->setData(Qt::AccessibleDescriptionRole, localized("Selected"));
    selectedColor_ = row;
    QColor chosen = subtitleColours()[static_cast<std::size_t>(row)].colour;
    chosen.setAlphaF(1.0);
    if (delegate_) {
        delegate_->colorPickerControllerDidSelectColor(*this, chosen);
    }
}

}  // namespace lorvane
