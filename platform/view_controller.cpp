/*
 * Keeps a screen's title and bar actions and signals their changes, and finds the enclosing
 * navigation controller through the widget parents.
 */
#include "platform/view_controller.h"

#include "platform/navigation_controller.h"

namespace lorvane {

ViewController::ViewController(QWidget* parent) : QWidget(parent) {}

void ViewController::setTitle(const QString& title) {
    // Setting the same title again emits nothing; the action setters below signal on every call.
    if (title == title_) {
        return;
    }
    title_ = title;
    emit titleChanged(title_);
}

void ViewController::setLeftBarActions(const QList<QAction*>& actions) {
    left_ = actions;
    emit barActionsChanged();
}

void ViewController::setRightBarActions(const QList<QAction*>& actions) {
    right_ = actions;
    emit barActionsChanged();
}

NavigationController* ViewController::navigationController() const {
    // Starts at the parent and stops at the nearest match, so with nested controllers the
    // innermost wins.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* navigation = qobject_cast<NavigationController*>(ancestor)) {
            return navigation;
        }
    }
    return nullptr;
}

}  // namespace lorvane
