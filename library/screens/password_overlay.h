#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace lorvane {

class NavigationController;
class PasswordController;

// Shows a password screen over the whole window of another widget, opaquely, in a navigation
// stack of its own. Everything else in the window is disabled while it is there, so no key or
// click reaches the content behind it; only its owner's dismiss() removes it.
class PasswordOverlay : public QWidget {
    Q_OBJECT

  public:
    static PasswordOverlay* present(QWidget* over, PasswordController* controller);

    NavigationController* navigation() const { return navigation_; }
    // Re-enables the window's content and deletes the overlay (later, so that the screen that
    // asked for this may still be on the stack).
    void dismiss();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    PasswordOverlay(QWidget* window, PasswordController* controller);

    NavigationController* navigation_;
    QList<QPointer<QWidget>> disabled_;
};

}  // namespace lorvane
