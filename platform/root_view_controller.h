#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;
class QShortcut;

namespace lorvane {

class ClickCatcher;
class ShadowStrip;

// The application's container: a menu under the left edge and a top view over it that slides
// right to reveal the menu (kMenuWidth wide) and back to cover it. Switching the top view slides
// the old one off screen and the new one back in at the same place. A painted shadow runs down
// the top view's left edge. While the menu is revealed, a click on the visible part of the top
// view or Escape covers it again.
class RootViewController : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMenuWidth = 280;
    // Called once the movement is over: `true` when it reached its end, `false` when another
    // movement interrupted it. Also called when animations are off.
    using Completion = std::function<void(bool finished)>;

    explicit RootViewController(QWidget* parent = nullptr);

    void setUnderLeftWidget(QWidget* menu);
    QWidget* underLeftWidget() const { return menu_; }

    // Puts `top` in place at once, where the old top view was; the old one is hidden, not
    // deleted (its owner keeps it for later).
    void setTopWidget(QWidget* top);
    QWidget* topWidget() const { return top_; }

    void revealMenu(Completion completion = {});
    void coverMenu(Completion completion = {});
    void toggleMenu();
    bool isMenuRevealed() const;
    // Slides the top view off screen to the right, puts `next` in its place and slides it back
    // to cover the menu. `next` may be the current top view.
    void replaceTopWidget(QWidget* next, Completion completion = {});

  signals:
    void topWidgetChanged(QWidget* top);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void slideTo(int x, Completion completion);
    void placeShadow();

    QPointer<QWidget> menu_;
    QPointer<QWidget> top_;
    ShadowStrip* shadow_;
    ClickCatcher* catcher_;
    // Escape covers the menu; while it is covered the key belongs to the screen on top.
    QShortcut* escape_;
    QPointer<QPropertyAnimation> animation_;
    int targetX_ = 0;
};

}  // namespace lorvane
