/*
 * Paints a fixed-size pause sign, two rounded bars on a disc, which the parent positions and
 * through which mouse events pass to the widgets below.
 */
#include "player/screens/pause_indicator.h"

#include <QPainter>

#include "player/screens/screen_text.h"

namespace lorvane {

PauseIndicator::PauseIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName("pauseIndicator");
    setAccessibleName(screenText("Paused"));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PauseIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 120));
    painter.drawEllipse(rect());
    painter.setBrush(QColor(255, 255, 255, 200));
    // Sizes follow kSize: at 72 the bars are 8.64 wide and 28.8 high with 7.2 between them, the
    // left one starting at 23.76 and the right one at 39.6.
    const qreal barWidth = kSize * 0.12;
    const qreal barHeight = kSize * 0.4;
    const qreal top = (kSize - barHeight) / 2;
    const qreal gap = kSize * 0.1;
    painter.drawRoundedRect(QRectF(kSize / 2.0 - gap / 2 - barWidth, top, barWidth, barHeight), 2,
                            2);
    painter.drawRoundedRect(QRectF(kSize / 2.0 + gap / 2, top, barWidth, barHeight), 2, 2);
}

}  // namespace lorvane
