/*
 * Draws one line of text that is cut with an ellipsis at rest and scrolls in a loop when it is too
 * wide. A timer moves the offset and each paint uses it; whether the timer runs also decides which
 * of the two forms is drawn. New text stops the scrolling until it is started again.
 */
#include "player/marquee_label.h"

#include <QPainter>

namespace lorvane {

MarqueeLabel::MarqueeLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // 25 pixels a second, one pixel at a time.
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // At this offset the second copy stands exactly where the first one began, so the jump
        // back to 0 is not visible.
        if (--offset_ <= -(textWidth() + kGap)) {
            offset_ = 0;
        }
        update();
    });
}

void MarqueeLabel::setText(const QString& text) {
    stopAnimation();
    text_ = text;
    setAccessibleName(text);
    update();
}

int MarqueeLabel::textWidth() const {
    return fontMetrics().horizontalAdvance(text_);
}

void MarqueeLabel::startAnimation() {
    // A scroll already under way keeps its position when this is called again.
    if (textWidth() > width() && !timer_.isActive() &&
        qEnvironmentVariable("LORVANE_ANIMATIONS") != "0") {
        timer_.start();
        return;
    }
    if (textWidth() <= width()) {
        stopAnimation();
    }
}

void MarqueeLabel::stopAnimation() {
    timer_.stop();
    offset_ = 0;
    update();
}

QSize MarqueeLabel::sizeHint() const {
    return {textWidth(), fontMetrics().height()};
}

void MarqueeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centres the text box, not the baseline: height 30, ascent 15 and descent 5 give 20, so the
    // text spans 5 to 25.
    const int baseline = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
    const bool scrolling = timer_.isActive();
    const QString shown =
        scrolling ? text_ : fontMetrics().elidedText(text_, Qt::ElideRight, width());
    // A thin shadow keeps the title readable over a bright picture.
    for (const bool shadow : {true, false}) {
        // The shadow is drawn first so that the text covers it.
        painter.setPen(shadow ? QColor(Qt::black) : palette().color(QPalette::WindowText));
        const int lift = shadow ? 1 : 0;
        painter.drawText(offset_ + lift, baseline + lift, shown);
        if (scrolling) {
            painter.drawText(offset_ + textWidth() + kGap + lift, baseline + lift, shown);
        }
    }
}

}  // namespace lorvane
