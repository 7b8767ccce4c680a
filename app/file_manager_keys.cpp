/*
 * Gives the folder lists their keyboard shortcuts through one event filter on the whole
 * application. Each key press is first narrowed to the focused widget of this window, then to the
 * list that shownList() finds; without such a list only Escape for an open help panel is handled.
 * A key acted on here returns true and goes no further, and the others reach their widget
 * untouched.
 */
#include "app/file_manager_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include "library/screens/documents_controller.h"
#include "library/screens/password_overlay.h"
#include "platform/navigation_controller.h"
#include "platform/root_view_controller.h"
#include "platform/theme.h"

namespace lorvane {

namespace {

// Only marked for translation here. toggleHelp() looks it up when it makes the panel, under the
// same "Lorvane" context, which must match.
const char* const kHelpText = QT_TRANSLATE_NOOP(
    "Lorvane",
    "<table cellspacing=6>"
    "<tr><td><b>Return</b></td><td>Open or play</td></tr>"
    "<tr><td><b>Escape / Backspace / Alt+Left</b></td><td>Back one folder</td></tr>"
    "<tr><td><b>F2</b></td><td>Rename</td></tr>"
    "<tr><td><b>Delete</b></td><td>Delete</td></tr>"
    "<tr><td><b>Ctrl+F</b></td><td>Search (Escape clears it)</td></tr>"
    "<tr><td><b>Ctrl+M</b></td><td>Menu</td></tr>"
    "<tr><td><b>F11</b></td><td>Full screen</td></tr>"
    "<tr><td><b>Ctrl+Q</b></td><td>Quit</td></tr>"
    "<tr><td><b>?</b></td><td>This help</td></tr>"
    "</table>");

}  // namespace

FileManagerKeys::FileManagerKeys(QWidget* window) : QObject(window), window_(window) {
    // Seen before the list, which would take ? for its type-ahead and F2 for editing a row.
    qApp->installEventFilter(this);
}

// Returns null whenever the folder keys must rest: something covers the lists, or the window's top
// widget is not a stack with a documents list on top.
DocumentsController* FileManagerKeys::shownList() const {
    // The player and the password screen cover the lists and have keys of their own.
    if (auto* player = window_->findChild<QWidget*>(QStringLiteral("playerScreen"));
        player && player->isVisible()) {
        return nullptr;
    }
    if (window_->findChild<PasswordOverlay*>()) {
        return nullptr;
    }
    auto* root = qobject_cast<RootViewController*>(window_);
    auto* stack = root ? qobject_cast<NavigationController*>(root->topWidget()) : nullptr;
    return stack ? qobject_cast<DocumentsController*>(stack->topViewController()) : nullptr;
}

bool FileManagerKeys::eventFilter(QObject* watched, QEvent* event) {
    // Once per key press, as it reaches the widget with the focus in this window.
    auto* focus = QApplication::focusWidget();
    // An ignored key press is offered to the parent widgets in turn, and the filter sees each of
    // those too; comparing with the focus keeps the first alone. It also covers a null focus:
    // `watched` is never null, so the test ends before focus->window().
    if (event->type() != QEvent::KeyPress || watched != focus || focus->window() != window_) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    DocumentsController* list = shownList();
    // Tested before the list, so the panel can be closed even when no list is shown. Returning
    // true keeps the same Escape from also acting on what lies below.
    if (key->key() == Qt::Key_Escape && help_ && help_->isVisible()) {
        help_->hide();
        return true;
    }
    if (!list) {
        return false;
    }
    if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
        rename(*list);
        return true;
    }
    if (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
        list->searchField()->setFocus(Qt::ShortcutFocusReason);
        list->searchField()->selectAll();
        return true;
    }
    // No modifiers are compared, as many keyboards need Shift for this character. In a text field
    // it is typed as usual.
    if (key->key() == Qt::Key_Question && !qobject_cast<QLineEdit*>(focus)) {
        toggleHelp();
        return true;
    }
    return false;
}

// Works through the list's own editing mode and rename action, so a rename by key follows the same
// way as one by button. The row is selected before the action is looked at, since its enabled
// state is what decides whether anything is renamed.
void FileManagerKeys::rename(DocumentsController& list) {
    const QModelIndex current = list.listView()->currentIndex();
    // While searching, the rows shown are not the folder's: as Delete, F2 waits.
    if (!current.isValid() || !list.searchField()->text().isEmpty()) {
        return;
    }
    list.setEditing(true);
    list.selectRow(current.row());
    if (auto* action = list.findChild<QAction*>(QStringLiteral("renameButton"));
        action && action->isEnabled()) {
        action->trigger();
    }
}

// The panel is made at the first use and then kept as a child of the window, shown and hidden in
// turn.
void FileManagerKeys::toggleHelp() {
    if (!help_) {
        help_ = new QLabel(window_);
        help_->setObjectName(QStringLiteral("fileManagerHelp"));
        help_->setText(QCoreApplication::translate("Lorvane", kHelpText));
        help_->setAccessibleName(QCoreApplication::translate("Lorvane", "Keys"));
        help_->setAutoFillBackground(true);
        help_->setMargin(16);
        QPalette colours = help_->palette();
        // Raised above the list, so that it reads as a panel over it.
        colours.setColor(QPalette::Window, theme::kSurfaceRaised);
        help_->setPalette(colours);
    }
    if (help_->isVisible()) {
        help_->hide();
        return;
    }
    // The size must be settled before the panel is centred: 400 wide in a window of 1000, it
    // starts at 300. The place is worked out at each showing, so it fits a window resized in
    // between.
    help_->adjustSize();
    help_->move((window_->width() - help_->width()) / 2, (window_->height() - help_->height()) / 2);
    help_->show();
    // Widgets added to the window after the panel was made would otherwise lie over it.
    help_->raise();
}

}  // namespace lorvane
