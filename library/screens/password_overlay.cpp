/*
 * Covers a whole window with a password screen and blocks what lies behind it. Construction
 * disables the window's other direct children and remembers which, then a filter on the window
 * keeps the cover at full size. dismiss() undoes both and schedules the deletion.
 */
#include "library/screens/password_overlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "library/screens/password_controller.h"
#include "platform/navigation_controller.h"

namespace lorvane {

PasswordOverlay* PasswordOverlay::present(QWidget* over, PasswordController* controller) {
    auto* overlay = new PasswordOverlay(over->window(), controller);
    overlay->show();
    overlay->raise();
    return overlay;
}

PasswordOverlay::PasswordOverlay(QWidget* window, PasswordController* controller)
    : QWidget(window), navigation_(new NavigationController(controller, this)) {
    setObjectName(QStringLiteral("passwordOverlay"));
    setAutoFillBackground(true);
    for (QWidget* sibling : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Separate windows such as dialogs are left alone. Widgets already disabled are not
        // recorded, so dismiss() will not enable them by mistake: of three siblings with one
        // disabled, two are remembered.
        if (sibling != this && !sibling->isWindow() && sibling->isEnabled()) {
            sibling->setEnabled(false);
            disabled_.append(sibling);
        }
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigation_);
    // The overlay is in no layout of the window, so it takes its size here and again in
    // eventFilter at each resize.
    setGeometry(window->rect());
    window->installEventFilter(this);
}

void PasswordOverlay::dismiss() {
    if (parentWidget()) {
        parentWidget()->removeEventFilter(this);
    }
    for (const QPointer<QWidget>& widget : disabled_) {
        // A widget deleted while the overlay was up reads as null here.
        if (widget) {
            widget->setEnabled(true);
        }
    }
    disabled_.clear();
    hide();
    deleteLater();
}

bool PasswordOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void PasswordOverlay::keyPressEvent(QKeyEvent* event) {
    event->accept();  // Escape and the rest never reach the window behind
}

}  // namespace lorvane
