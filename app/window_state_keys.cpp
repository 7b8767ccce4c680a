#include "app/window_state_keys.h"

#include <QKeyEvent>
#include <QWidget>

namespace lorvane {

WindowStateKeys::WindowStateKeys(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

bool WindowStateKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) {
        return false;
    }
    const bool full = window_->windowState() & Qt::WindowFullScreen;
    if (key->key() == Qt::Key_F11 || (key->key() == Qt::Key_Escape && full)) {
        window_->setWindowState(window_->windowState() ^ Qt::WindowFullScreen);
        return true;
    }
    return false;
}

}  // namespace lorvane
