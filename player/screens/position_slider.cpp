#include "player/screens/position_slider.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QSignalBlocker>
#include <QToolTip>

#include "platform/theme.h"
#include "player/screens/screen_text.h"

namespace lorvane {

PositionSlider::PositionSlider(QWidget* parent) : JumpSlider(Qt::Horizontal, parent) {
    setRange(0, kSteps);
    // A Tab stop like the other controls (its arrows seek as they do on the screen); a click
    // leaves the keys with the screen.
    setFocusPolicy(Qt::TabFocus);
    setObjectName("positionSlider");
    setAccessibleName(screenText("Position"));
    setMouseTracking(true);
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

// The time under the pointer, beside it, as it moves over the bar or drags the handle.
void PositionSlider::mouseMoveEvent(QMouseEvent* event) {
    JumpSlider::mouseMoveEvent(event);
    if (!hoverText) {
        return;
    }
    const int value = isSliderDown() ? sliderPosition() : valueAt(event->position().toPoint());
    QToolTip::showText(event->globalPosition().toPoint(),
                       hoverText(static_cast<double>(std::clamp(value, 0, kSteps)) / kSteps), this);
}

void PositionSlider::setLoop(std::optional<double> start, std::optional<double> end) {
    loopStart_ = start;
    loopEnd_ = end;
    update();
}

// The loop's stretch as a band under the handle's path, each end a short upright stroke.
void PositionSlider::paintEvent(QPaintEvent* event) {
    JumpSlider::paintEvent(event);
    if (!loopStart_) {
        return;
    }
    QPainter painter(this);
    const auto x = [&](double fraction) {
        return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * (width() - 1)));
    };
    QColor band = theme::kAccent;
    band.setAlpha(90);
    const int a = x(*loopStart_);
    if (loopEnd_) {
        painter.fillRect(QRect(a, height() / 2 - 3, x(*loopEnd_) - a, 6), band);
    }
    painter.setPen(QPen(theme::kAccent, 2));
    for (const auto& end : {loopStart_, loopEnd_}) {
        if (end) {
            painter.drawLine(x(*end), 2, x(*end), height() - 3);
        }
    }
}

}  // namespace lorvane
