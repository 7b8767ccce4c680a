/*
 * Places and stacks the widgets of the video screen and moves the video view between this window
 * and one on an external screen. placeVideoView does the whole layout and runs on every resize and
 * when the view comes back. The view's parent tells whether this window lays it out, and
 * externalWindow_ whether the player is given this window's size. Connecting and disconnecting
 * hand the view over by changing its parent.
 */
#include "player/screens/media_player_controller.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "player/screens/on_screen_line.h"

namespace lorvane {

// The video view, what is drawn over it, and the external screen.

void MediaPlayerController::showVideoView(bool shown) {
    if (videoView_) {
        videoView_->setVisible(shown);
    }
}

void MediaPlayerController::placeVideoView() {
    externalScreenView_->setGeometry(rect());
    // In the external window the view is sized by that window's layout and must not get this
    // window's geometry.
    if (videoView_ && videoView_->parentWidget() == this) {
        videoView_->setGeometry(rect());
        videoView_->lower();
    }
    // From bottom to top the order becomes video, external screen view, pause indicator, controls,
    // help, line. stackUnder puts a widget directly below the controls, so the indicator, placed
    // second, ends up above the external screen view.
    externalScreenView_->stackUnder(controlView_);
    controlView_->setGeometry(rect());
    controlView_->raise();
    pauseIndicator_->move((width() - pauseIndicator_->width()) / 2,
                          (height() - pauseIndicator_->height()) / 2);
    pauseIndicator_->stackUnder(controlView_);
    help_->adjustSize();
    help_->move((width() - help_->width()) / 2, (height() - help_->height()) / 2);
    help_->raise();
    line_->place();
    line_->raise();
    placeSubtitles();
    // A resize can arrive without a session. While the external window exists, the player keeps
    // the size of that screen.
    if (session_) {
        if (const auto& player = session_->mediaPlayer(); player && !externalWindow_) {
            player->updateScreenSize(width(), height());
        }
    }
}

void MediaPlayerController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeVideoView();
}

void MediaPlayerController::connectExternalScreen(QScreen* screen) {
    if (!screen || externalWindow_ || !isVideo() || !videoView_) {
        return;
    }
    externalScreen_ = screen;
    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setObjectName("externalScreenWindow");
    // Closing the window must not delete it, since the video view is its child;
    // disconnectExternalScreen deletes it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    window->setGeometry(screen->geometry());
    externalWindow_ = window;
    externalScreenView_->show();
    // Moving the view gives it a new GL context; the render uploads its picture again.
    videoView_->setParent(window);
    layout->addWidget(videoView_);
    // Changing the parent hides a widget, so it has to be shown again, here and on the way back.
    videoView_->show();
    if (const auto& player = session_->mediaPlayer()) {
        player->updateScreenSize(screen->geometry().width(), screen->geometry().height());
    }
    window->show();
    // The native window handle exists once the window has been shown, so the screen is set after
    // show and before going full screen.
    if (window->windowHandle()) {
        window->windowHandle()->setScreen(screen);
    }
    window->showFullScreen();
}

void MediaPlayerController::disconnectExternalScreen() {
    if (!externalWindow_) {
        return;
    }
    externalScreenView_->hide();
    // The view is taken back before the window is deleted, which would delete it along with its
    // other children.
    if (videoView_) {
        videoView_->setParent(this);
        videoView_->show();
    }
    delete externalWindow_;
    externalScreen_ = nullptr;
    placeVideoView();
}

void MediaPlayerController::placeSubtitles() {
    if (!videoView_ || !videoView_->layout()) {
        return;
    }
    // Over the picture in this window, the subtitles clear the bottom bar while it shows.
    const bool underBar = videoView_->parentWidget() == this && !controlView_->isHidden();
    videoView_->layout()->setContentsMargins(0, 0, 0,
                                             underBar ? controlView_->bottomBar()->height() : 0);
    // Applies the new margin at once instead of with the next layout event.
    videoView_->layout()->activate();
}

void MediaPlayerController::updateCursor() {
    // Over a video, the cursor goes with the controls.
    const bool hide = isVideo() && controlView_->isHidden();
    setCursor(hide ? Qt::BlankCursor : Qt::ArrowCursor);
    // The view gets the cursor itself, because in the external window it does not inherit this
    // widget's.
    if (videoView_) {
        videoView_->setCursor(hide ? Qt::BlankCursor : Qt::ArrowCursor);
    }
}

}  // namespace lorvane
