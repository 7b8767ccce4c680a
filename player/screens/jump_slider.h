#pragma once

#include <QSlider>

namespace lorvane {

// A slider whose handle jumps to where the left button presses on the groove, and stays under
// the hand from there as in a drag: the press sets the value where the user points instead of
// stepping a page towards it.
class JumpSlider : public QSlider {
  public:
    explicit JumpSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The value under a point of the groove, as a press there would set it.
    int valueAt(const QPoint& point);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace lorvane
