#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace lorvane {

class ViewController;

// A stack of screens under a title bar: the top screen's title in the middle, a back button when
// there is a screen below it (Alt+Left or Backspace outside text fields act as back too), and the
// top screen's bar actions as tool buttons. The stack owns its screens; a popped screen is
// deleted later, once the events that led to the pop are done.
class NavigationController : public QWidget {
    Q_OBJECT

  public:
    explicit NavigationController(ViewController* root, QWidget* parent = nullptr);

    void pushViewController(ViewController* controller);
    // Pops the top screen unless it is the root. Returns the popped screen (already scheduled for
    // deletion), or null.
    ViewController* popViewController();
    void popToRootViewController();
    // Replaces the whole stack; the first one becomes the root.
    void setViewControllers(const QList<ViewController*>& controllers);

    ViewController* topViewController() const;
    QList<ViewController*> viewControllers() const { return stack_; }

    // The bar's left corner (before the back button), for a container's own button such as the
    // one that reveals a side menu.
    void setLeadingWidget(QWidget* widget);

  signals:
    void topViewControllerChanged(ViewController* top);

  private:
    void showTop(ViewController* previous);
    void refreshBar();

    QWidget* bar_;
    QHBoxLayout* leftCorner_ = nullptr;
    QHBoxLayout* leftItems_;
    QHBoxLayout* rightItems_;
    QToolButton* back_;
    QLabel* title_;
    QStackedWidget* pages_;
    QWidget* leading_ = nullptr;
    QList<ViewController*> stack_;
};

}  // namespace lorvane
