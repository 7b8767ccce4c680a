#pragma once

#include <QObject>

class QWidget;

namespace lorvane {

// The keys of a window's state and of going back, for every screen of it: F11 switches full
// screen on and off; Escape clears the text field it is typed in, else leaves full screen,
// else goes back one screen; the mouse's back button goes back one screen (the player's and
// the password screen's own back included). Only keys that no screen took reach them.
class WindowStateKeys : public QObject {
  public:
    explicit WindowStateKeys(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool keyPressed(int key);
    // One screen back: the player's Escape, or the shown stack's previous screen.
    bool goBack();

    QWidget* const window_;
};

}  // namespace lorvane
