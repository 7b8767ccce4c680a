#pragma once

#include <QObject>

class QWidget;

namespace lorvane {

// The keys of a window's state, for every screen of it: F11 switches full screen on and off,
// Escape leaves it. Only keys that no screen took reach them (the player has its own).
class WindowStateKeys : public QObject {
  public:
    explicit WindowStateKeys(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* const window_;
};

}  // namespace lorvane
