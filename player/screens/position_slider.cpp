#include "player/screens/position_slider.h"

#include <QSignalBlocker>

#include "player/screens/screen_text.h"

namespace lorvane {

PositionSlider::PositionSlider(QWidget* parent) : JumpSlider(Qt::Horizontal, parent) {
    setRange(0, kSteps);
    // A Tab stop like the other controls (its arrows seek as they do on the screen); a click
    // leaves the keys with the screen.
    setFocusPolicy(Qt::TabFocus);
    setObjectName("positionSlider");
    setAccessibleName(screenText("Position"));
    setToolTip(screenText("Position"));
    connect(this, &QSlider::sliderMoved, this,
            [this](int value) { requestPosition(static_cast<double>(value) / kSteps); });
    connect(this, &QSlider::sliderPressed, this, [this] {
        // A drag starts from what is shown: an old drag's last request says nothing of its
        // direction.
        lastRequest_ = shown_;
        if (onPressed) {
            onPressed();
        }
    });
    connect(this, &QSlider::sliderReleased, this, [this] {
        if (onReleased) {
            onReleased();
        }
    });
}

void PositionSlider::requestPosition(double position) {
    const double last = lastRequest_;
    lastRequest_ = position;
    if ((position > last && shown_ < position) || (position < last && shown_ > position)) {
        if (onSeek) {
            onSeek(position);
        }
    }
}

void PositionSlider::setPosition(double position) {
    shown_ = position;
    // While held, the handle stays under the hand.
    if (isSliderDown()) {
        return;
    }
    const QSignalBlocker quiet(this);
    setValue(static_cast<int>(position * kSteps + 0.5));
}

}  // namespace lorvane
