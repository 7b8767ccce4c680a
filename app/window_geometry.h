#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

class QWidget;

namespace lorvane {

// Where the main window was left: its size and place while normal, and whether it was
// maximised. It comes back there at the next start, kept inside the available area of the screen
// it is on (a panel, a smaller or scaled screen), and opens at `firstSize` centred on the primary
// screen, as far as that fits, on the first start. Full screen is never remembered.
class WindowGeometry : public QObject {
  public:
    // Places `window` (not yet shown) and keeps its place from then on.
    WindowGeometry(QWidget* window, QSize firstSize);

    // `wanted` moved and shrunk to lie inside `available`.
    static QRect fitted(QRect wanted, const QRect& available);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void restore(QSize firstSize);
    // Notes the window's place; `write` puts it into the preferences.
    void save();
    void write();

    QWidget* const window_;
    QRect normal_;  // the last geometry seen while neither maximised nor full screen
    bool maximised_ = false;
    // A drag moves the window many times a second: the place is written once it rests, and
    // when the application ends.
    QTimer settle_;
};

}  // namespace lorvane
