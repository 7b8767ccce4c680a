/*
 * Draws a three-quarter ring that a 50 ms timer turns by 30 degrees a tick; starting shows it,
 * stopping hides it, and with animations off it stands still.
 */
#include "player/screens/busy_indicator.h"

#include <QPainter>

#include "platform/animations.h"
#include "platform/theme.h"
#include "player/screens/screen_text.h"

namespace lorvane {

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName("activityIndicator");
    setAccessibleName(screenText("Loading"));
    setFixedSize(48, 48);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
    hide();
}

void BusyIndicator::startAnimating() {
    show();
    if (animations::enabled()) {
        timer_.start();
    }
}

void BusyIndicator::stopAnimating() {
    timer_.stop();
    hide();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(theme::kText, 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt counts arc angles anticlockwise in sixteenths of a degree, so the negated angle turns the
    // ring clockwise; 360 / 30 = 12 ticks make a turn in 600 ms.
    painter.drawArc(ring, -angle_ * 16, 270 * 16);
}

}  // namespace lorvane
