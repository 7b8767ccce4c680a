#include "player/screens/jump_slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace lorvane {

JumpSlider::JumpSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {}

int JumpSlider::valueAt(const QPoint& point) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    // The handle's centre goes under the pointer: its half length is off the usable span.
    const int length = horizontal ? handle.width() : handle.height();
    const int start = (horizontal ? groove.x() : groove.y()) + length / 2;
    const int span = (horizontal ? groove.width() : groove.height()) - length;
    const int at = (horizontal ? point.x() : point.y()) - start;
    const int value =
        QStyle::sliderValueFromPosition(minimum(), maximum(), at, span, option.upsideDown);
    return value;
}

void JumpSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        QSlider::mousePressEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPoint point = event->position().toPoint();
    if (!handle.contains(point)) {
        const int value = valueAt(point);
        // Held first, so that the move reads as the start of a drag (sliderPressed, then
        // sliderMoved) and the press below finds the handle under the pointer.
        setSliderDown(true);
        setSliderPosition(value);
    }
    QSlider::mousePressEvent(event);
}

void JumpSlider::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    // A press that the base took for the groove (the handle just missed the pointer) would
    // leave the jump held.
    if (isSliderDown() && !event->buttons()) {
        setSliderDown(false);
    }
}

}  // namespace lorvane
