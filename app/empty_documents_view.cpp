/*
 * Lays a panel over the list of a Documents screen while the folder has nothing to show. The panel
 * is a child of that screen but stands outside its layout, so it copies the list's geometry
 * itself, through an event filter on the list. Changes of the list's rows, the search text and the
 * recent items all lead to update(), which works out afresh what is visible instead of tracking
 * each change.
 */
#include "app/empty_documents_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/recent_items.h"
#include "library/screens/documents_controller.h"
#include "library/screens/file_item_model.h"
#include "library/screens/recent_controller.h"
#include "platform/theme.h"

namespace lorvane {

namespace {

QString text(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

// The button only triggers the action, so what happens stays defined in one place. The shortcut in
// the tooltip is read once, here: one assigned to the action later would not show.
QPushButton* actionButton(QAction* action, const QString& label, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setAccessibleName(label);
    button->setToolTip(action->shortcut().toString(QKeySequence::NativeText));
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

}  // namespace

EmptyDocumentsView::EmptyDocumentsView(DocumentsController* documents, RecentController* recent,
                                       QAction* openFiles, QAction* openLocation)
    : QWidget(documents), documents_(documents), recent_(recent) {
    setObjectName(QStringLiteral("emptyDocumentsView"));
    // A child widget paints no background by default, and the list would show through between the
    // labels.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme::kWindow);
    setPalette(colours);

    auto* heading = new QLabel(text("Your Documents folder is empty"), this);
    heading->setObjectName(QStringLiteral("emptyHeading"));
    QFont big = heading->font();
    // Relative to the user's font: 10 points become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    auto* howTo = new QLabel(
        text("Drop sound and video files or whole folders on this window to copy them here, "
             "open them from anywhere with Ctrl+O (Ctrl+L for the address of a stream), or send "
             "them from a phone or another computer on the same network with the HTTP Server "
             "or FTP Server of the menu."),
        this);
    howTo->setObjectName(QStringLiteral("emptyHowTo"));
    howTo->setWordWrap(true);
    howTo->setStyleSheet(QStringLiteral("color: %1").arg(theme::kSecondaryText.name()));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(actionButton(openFiles, text("Open Files..."), this));
    buttons->addWidget(actionButton(openLocation, text("Open Location..."), this));
    buttons->addStretch(1);

    recentHeading_ = new QLabel(text("Recent"), this);
    QFont bold = recentHeading_->font();
    bold.setBold(true);
    recentHeading_->setFont(bold);
    clearRecent_ = new QPushButton(text("Clear"), this);
    clearRecent_->setObjectName(QStringLiteral("clearRecentButton"));
    clearRecent_->setAccessibleName(text("Clear the list of items played"));
    connect(clearRecent_, &QPushButton::clicked, recent_->clearAction(), &QAction::trigger);
    auto* recentBar = new QHBoxLayout;
    recentBar->addWidget(recentHeading_);
    recentBar->addStretch(1);
    recentBar->addWidget(clearRecent_);
    // From here on the recent list is destroyed with this view. A change of parent also hides a
    // widget, so it stays unseen until update() shows it.
    recent_->setParent(this);
    connect(recent_, &RecentController::reloaded, this, &EmptyDocumentsView::update);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 12);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addWidget(howTo);
    layout->addLayout(buttons);
    layout->addSpacing(12);
    layout->addLayout(recentBar);
    // The factor of 100 against the 1 of the stretch below leaves nearly all the spare height to
    // the recent list. Hidden, it takes no part in the layout, and the stretch gets that height.
    layout->addWidget(recent_, 100);
    // Without a recent list the words stay at the top.
    layout->addStretch(1);

    FileItemModel* model = documents_->model();
    // These two signals have the same signature and can share a list. modelReset has other
    // parameters, so it is connected on its own below.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model, signal, this, &EmptyDocumentsView::update);
    }
    connect(model, &QAbstractItemModel::modelReset, this, &EmptyDocumentsView::update);
    connect(documents_->searchField(), &QLineEdit::textChanged, this, &EmptyDocumentsView::update);
    documents_->listView()->installEventFilter(this);
    // The signals tell only of later changes; the state at the start has to be worked out here.
    update();
}

// Follows the list's place and size. The geometry is already the new one when these events arrive.
// The event is only observed: the base class's answer is returned, so the list still gets it.
bool EmptyDocumentsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == documents_->listView() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        setGeometry(documents_->listView()->geometry());
    }
    return QWidget::eventFilter(watched, event);
}

// Takes the name of QWidget::update(), so a plain update() on this class works out what is visible
// and does not ask for a repaint.
void EmptyDocumentsView::update() {
    // A search without a match also leaves no rows, but then the folder is not empty, and the bare
    // list is the right answer.
    const bool empty =
        documents_->model()->rowCount() == 0 && documents_->searchField()->text().isEmpty();
    const bool anyRecent = recent_->model()->rowCount() > 0;
    recentHeading_->setVisible(anyRecent);
    clearRecent_->setVisible(anyRecent);
    recent_->setVisible(anyRecent);
    // Done even when the view is about to be hidden, so that it never appears at an outdated
    // place.
    setGeometry(documents_->listView()->geometry());
    setVisible(empty);
    if (empty) {
        raise();
    }
}

}  // namespace lorvane
