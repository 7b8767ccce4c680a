#pragma once

#include <QWidget>

namespace lorvane {

// The sign of a paused video in the middle of the picture: two bars on a dark disc, half
// transparent, small enough to leave the picture readable. It stays while the controls hide.
class PauseIndicator : public QWidget {
  public:
    static constexpr int kSize = 72;

    explicit PauseIndicator(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lorvane
