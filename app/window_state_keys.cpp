/*
 * Turns key presses and the mouse's back button into steps back or a full screen switch for one
 * window. One event filter sits on both the window and the application: the back button leads
 * straight to goBack, while keys arriving at the window go through keyPressed, which tries goBack
 * last for Escape. Returning true ends the event's delivery; false lets it travel on.
 */
#include "app/window_state_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include "library/screens/password_overlay.h"
#include "platform/navigation_controller.h"
#include "platform/root_view_controller.h"

namespace lorvane {

WindowStateKeys::WindowStateKeys(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    // The mouse's back button goes to whatever widget is under the pointer: seen first here.
    qApp->installEventFilter(this);
}

bool WindowStateKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
        // Qt delivers a press to the QWindow before the widget; that one is no QWidget and has to
        // pass.
        auto* widget = qobject_cast<QWidget*>(watched);
        // The password screen answers the button itself (it may not be left otherwise).
        if (!widget || widget->window() != window_ || window_->findChild<PasswordOverlay*>()) {
            return false;
        }
        goBack();
        // Swallowed even when there was no screen to go back to.
        return true;
    }
    if (watched != window_ || event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift+F11 or Ctrl+Escape is left alone, but the keypad flag does not count as a modifier.
    if (key->modifiers() & ~Qt::KeypadModifier) {
        return false;
    }
    return keyPressed(key->key());
}

bool WindowStateKeys::keyPressed(int key) {
    const bool full = window_->windowState() & Qt::WindowFullScreen;
    if (key == Qt::Key_F11) {
        // Flips this one bit, so a maximized window is still maximized after full screen.
        window_->setWindowState(window_->windowState() ^ Qt::WindowFullScreen);
        return true;
    }
    if (key != Qt::Key_Escape) {
        return false;
    }
    // One step at a time: the search typed, full screen, then the screen.
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        field && field->window() == window_ && !field->text().isEmpty() && !field->isReadOnly()) {
        field->clear();
        return true;
    }
    if (full) {
        window_->setWindowState(window_->windowState() & ~Qt::WindowFullScreen);
        return true;
    }
    return goBack();
}

bool WindowStateKeys::goBack() {
    if (QWidget* player = window_->findChild<QWidget*>(QStringLiteral("playerScreen"));
        player && player->isVisible()) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(player, &escape);
        return true;
    }
    auto* root = qobject_cast<RootViewController*>(window_);
    auto* stack = root ? qobject_cast<NavigationController*>(root->topWidget()) : nullptr;
    // The bottom screen stays: with one left the result is false.
    if (stack && stack->viewControllers().size() > 1) {
        stack->popViewController();
        return true;
    }
    return false;
}

}  // namespace lorvane
