/*
 * Paints one line of text and scrolls it when it is too wide. While the timer runs, each tick
 * calls step(), which glides offset_ to the left, and wrap() takes it back by one period. The
 * timer's state also decides the painting: two full copies while it is active, otherwise one that
 * is shortened with an ellipsis.
 */
#include "player/screens/marquee_label.h"

#include <QPainter>

#include "platform/animations.h"

namespace lorvane {

MarqueeLabel::MarqueeLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &MarqueeLabel::step);
}

void MarqueeLabel::setText(const QString& text) {
    // New text begins at offset 0 and stands still; startAnimation() has to be called again to
    // scroll it.
    stopAnimation();
    text_ = text;
    setAccessibleName(text);
    update();
}

int MarqueeLabel::textWidth() const {
    return fontMetrics().horizontalAdvance(text_);
}

void MarqueeLabel::startAnimation() {
    if (textWidth() > width()) {
        // A running timer is left alone, so repeated calls do not disturb the scroll.
        if (!timer_.isActive() && animations::enabled()) {
            timer_.start();
            update();
        }
        return;
    }
    stopAnimation();
}

void MarqueeLabel::stopAnimation() {
    timer_.stop();
    if (glide_) {
        glide_->stop();
        // Stopping only schedules the deletion that start() asked for; deleting here clears glide_
        // at once, so the next step() finds no old glide.
        delete glide_;
    }
    offset_ = 0;
    update();
}

void MarqueeLabel::step() {
    if (glide_) {
        // A late tick: finish the previous glide where it was going.
        const qreal end = glide_->endValue().toReal();
        delete glide_;
        offset_ = end;
        wrap();
    }
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(timer_.interval());
    glide_->setStartValue(offset_);
    glide_->setEndValue(offset_ - kStep);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        offset_ = value.toReal();
        update();
    });
    connect(glide_, &QVariantAnimation::finished, this, [this] { wrap(); });
    glide_->start(QAbstractAnimation::DeleteWhenStopped);
}

void MarqueeLabel::wrap() {
    // With text 300 wide the period is 320: thirteen steps reach -325, which becomes -5. Adding
    // the period instead of setting 0 keeps the extra 5 pixels, so nothing jumps.
    const int period = textWidth() + kGap;
    if (offset_ <= -period) {
        offset_ += period;
    }
    update();
}

QSize MarqueeLabel::sizeHint() const {
    return {textWidth(), fontMetrics().height()};
}

void MarqueeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centres the line by its ascent and descent: height 30, ascent 14 and descent 4 give 20, with
    // the text between 6 and 24.
    const qreal baseline = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2.0;
    const bool scrolling = timer_.isActive();
    const QString shown =
        scrolling ? text_ : fontMetrics().elidedText(text_, Qt::ElideRight, width());
    // A thin shadow keeps the title readable over a bright picture.
    for (const bool shadow : {true, false}) {
        painter.setPen(shadow ? QColor(Qt::black) : palette().color(QPalette::WindowText));
        const qreal lift = shadow ? 1 : 0;
        painter.drawText(QPointF(offset_ + lift, baseline + lift), shown);
        if (scrolling) {
            painter.drawText(QPointF(offset_ + textWidth() + kGap + lift, baseline + lift), shown);
        }
    }
}

}  // namespace lorvane
