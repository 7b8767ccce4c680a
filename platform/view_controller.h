#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAction;

namespace lorvane {

class NavigationController;

// One screen of the application. The navigation controller that holds it shows its title and its
// bar actions in the title bar; a screen changes them at any time and the bar follows.
class ViewController : public QWidget {
    Q_OBJECT

  public:
    explicit ViewController(QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);

    // Actions shown left (after the back button) and right in the title bar, in this order.
    QList<QAction*> leftBarActions() const { return left_; }
    QList<QAction*> rightBarActions() const { return right_; }
    void setLeftBarActions(const QList<QAction*>& actions);
    void setRightBarActions(const QList<QAction*>& actions);

    // The navigation controller whose stack holds this screen, or null.
    NavigationController* navigationController() const;

    // Called by the navigation controller when the screen becomes the top one and when it stops
    // being the top one (pushed over or popped).
    virtual void viewWillAppear() {}
    virtual void viewDidDisappear() {}

  signals:
    void titleChanged(const QString& title);
    void barActionsChanged();

  private:
    QString title_;
    QList<QAction*> left_;
    QList<QAction*> right_;
};

}  // namespace lorvane
