#pragma once

#include <functional>
#include <optional>

#include "player/screens/jump_slider.h"

namespace lorvane {

// The position of the file, 0.0 to 1.0. What the hand asks for while dragging passes on only
// when it moves away from the shown position in the direction of the drag, so a drag does not
// flood the engine with seeks that undo each other. The shown value moves only when the player
// reports a position: a report never comes back as a seek. A click on the bar seeks to where it
// lands, as the start of a drag.
class PositionSlider : public JumpSlider {
  public:
    static constexpr int kSteps = 10000;

    explicit PositionSlider(QWidget* parent = nullptr);

    // A position asked for by the user; passed on through `onSeek` when the filter lets it.
    void requestPosition(double position);
    // A reported position: shown, never passed on.
    void setPosition(double position);
    double position() const { return shown_; }
    // The A-B loop's ends as fractions, marked on the bar; empty for none.
    void setLoop(std::optional<double> start, std::optional<double> end);
    std::optional<double> loopStart() const { return loopStart_; }
    std::optional<double> loopEnd() const { return loopEnd_; }

    // The text the pointer's place on the bar shows (the time there); none without it.
    std::function<QString(double)> hoverText;
    std::function<void(double)> onSeek;
    std::function<void()> onPressed;
    std::function<void()> onReleased;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    std::optional<double> loopStart_;
    std::optional<double> loopEnd_;
    double lastRequest_ = 0;
    double shown_ = 0;
};

}  // namespace lorvane
