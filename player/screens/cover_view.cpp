/*
 * Paints an image scaled to fit and centred, keeps a read-only text pane over it inside a 20-pixel
 * margin, and hands clicks on as callbacks. One event filter watches both the view and the text
 * pane, so a click on either goes through click().
 */
#include "player/screens/cover_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>

#include "platform/theme.h"
#include "player/screens/screen_text.h"

namespace lorvane {

CoverView::CoverView(QWidget* parent) : QWidget(parent), lyrics_(new QTextEdit(this)) {
    setObjectName("audioCoverView");
    setAccessibleName(screenText("Cover"));
    lyrics_->setObjectName("lyricsView");
    lyrics_->setAccessibleName(screenText("Lyrics"));
    lyrics_->setReadOnly(true);
    lyrics_->setFocusPolicy(Qt::NoFocus);
    lyrics_->setFrameShape(QFrame::NoFrame);
    lyrics_->setAlignment(Qt::AlignCenter);
    QColor shade = theme::kWindow;
    shade.setAlpha(190);
    QPalette colours = lyrics_->palette();
    colours.setColor(QPalette::Base, shade);
    colours.setColor(QPalette::Text, theme::kText);
    lyrics_->setPalette(colours);
    // A scroll area gets its mouse events at the viewport, so a filter on the text edit itself
    // would miss them.
    lyrics_->viewport()->installEventFilter(this);
    installEventFilter(this);
    lyrics_->hide();
    tapTimer_.setSingleShot(true);
    tapTimer_.setInterval(QApplication::doubleClickInterval());
    connect(&tapTimer_, &QTimer::timeout, this, [this] {
        if (onTap) {
            onTap();
        }
    });
}

void CoverView::setImage(const QPixmap& image) {
    image_ = image;
    update();
}

void CoverView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = image_.deviceIndependentSize();
    // A 400x200 image in a 300x300 view becomes 300x150, so the target below starts at (0, 75).
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    painter.drawPixmap(target, image_, QRectF(image_.rect()));
}

void CoverView::resizeEvent(QResizeEvent*) {
    lyrics_->setGeometry(rect().adjusted(20, 20, -20, -20));
}

bool CoverView::click(QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        tapTimer_.stop();
        if (onDoubleTap) {
            onDoubleTap();
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        tapTimer_.start();
        return true;
    }
    // Presses of every button are swallowed too, so the text pane starts no selection; releases of
    // other buttons go on to the normal handling.
    return event->type() == QEvent::MouseButtonPress;
}

bool CoverView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == lyrics_->viewport() || watched == this) && click(event)) {
        // Qt offers an ignored mouse event to the parent widget next, so it is accepted as well as
        // filtered.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lorvane
