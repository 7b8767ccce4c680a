/*
 * Turns one page of a stacked widget into another by drawing pictures of both. run() grabs the old
 * page, switches the stack, grabs the new page and covers the stack with a child widget. An
 * animation then drives setProgress(), and each step repaints the cover until it is deleted at the
 * end.
 */
#include "player/screens/flip_transition.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedWidget>

#include "platform/animations.h"

namespace lorvane {

FlipTransition::FlipTransition(QStackedWidget* stack, QPixmap from, QPixmap to, Side side)
    : QWidget(stack), from_(std::move(from)), to_(std::move(to)), side_(side) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The turned picture is narrower than the stack; the filled background hides the live page
    // beside it.
    setAutoFillBackground(true);
    setGeometry(stack->rect());
}

void FlipTransition::run(QStackedWidget* stack, QWidget* to, Side side,
                         std::function<void()> done) {
    QWidget* from = stack->currentWidget();
    // With nothing to turn or nobody to see it, the page changes at once and done runs before this
    // call returns.
    if (!from || from == to || !animations::enabled() || !stack->isVisible()) {
        stack->setCurrentWidget(to);
        if (done) {
            done();
        }
        return;
    }
    const QPixmap before = from->grab();
    stack->setCurrentWidget(to);
    const QPixmap after = to->grab();
    auto* flip = new FlipTransition(stack, before, after, side);
    flip->show();
    flip->raise();
    // Owned by the flip, so that it ends with the stack it covers.
    auto* animation = new QPropertyAnimation(flip, "progress", flip);
    animation->setDuration(kDurationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutSine);
    animations::run(animation, [flip, done = std::move(done)](bool finished) {
        // Interrupted only when the stack goes away: then there is nobody left to tell.
        if (!finished) {
            return;
        }
        // Deleted later and not at once, because the flip owns the animation, which may still be
        // in use during this call.
        flip->deleteLater();
        if (done) {
            done();
        }
    });
}

void FlipTransition::setProgress(qreal progress) {
    progress_ = progress;
    update();
}

void FlipTransition::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Turning from the right brings the right edge towards the viewer first.
    const qreal sign = side_ == Side::FromRight ? -1.0 : 1.0;
    const qreal angle = progress_ * 180.0;
    const bool firstHalf = angle < 90.0;
    // The new page comes in from the opposite edge-on position, so it is not mirrored: progress
    // 0.75 gives 135 - 180 = -45 degrees.
    const qreal shown = firstHalf ? angle : angle - 180.0;
    QTransform turn;
    // QTransform applies the last call first: the centre moves to the origin, is turned, and moves
    // back.
    turn.translate(width() / 2.0, height() / 2.0);
    turn.rotate(sign * shown, Qt::YAxis);
    turn.translate(-width() / 2.0, -height() / 2.0);
    painter.setTransform(turn);
    painter.drawPixmap(rect(), firstHalf ? from_ : to_);
}

}  // namespace lorvane
