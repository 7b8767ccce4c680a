/*
 * Turns mouse, window and key events into requests to the session and the overlay. A left press
 * and release becomes a seek if the pointer moved far enough sideways, otherwise a tap that waits
 * in case a double click follows. Keys pressed on the overlay's controls come in through
 * eventFilter() and, apart from Tab and Return on a button, join those pressed on the screen in
 * keyPressEvent(). From there an action may pass on to playbackKeyPressed(), which checks for a
 * loaded file, and then to adjustmentKeyPressed().
 */
#include "player/screens/media_player_controller.h"

#include <cmath>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "player/screens/on_screen_line.h"
#include "player/screens/player_key_map.h"
#include "subtitles/subtitle_settings.h"
#include "player/screens/screen_text.h"

namespace lorvane {

namespace {

// In pixels, and the move has to be longer: 50 is still a tap, 51 seeks.
constexpr int kSwipeDistance = 50;

}  // namespace

// Taps, swipes, the window's events and the keys.

void MediaPlayerController::handleTap() {
    // Tested again here because the timer runs late: a new file may have begun to load since the
    // click.
    if (!tapEnabled_) {
        return;
    }
    controlView_->fade(controlView_->isHidden());
}

void MediaPlayerController::handleDoubleTap() {
    // As in every desktop player: a double click on the picture switches full screen.
    if (isVideo()) {
        toggleWindowFullScreen();
    }
}

void MediaPlayerController::toggleWindowFullScreen() {
    // Flips only the full-screen bit, so a maximised window is still maximised when full screen
    // ends.
    window()->setWindowState(window()->windowState() ^ Qt::WindowFullScreen);
    // A host window tells its later changes (the window manager's too) through its events.
    controlView_->setWindowFullScreen(window()->isFullScreen());
}

void MediaPlayerController::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPosition_ = event->position().toPoint();
    }
    event->accept();
}

void MediaPlayerController::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        return;
    }
    pressed_ = false;
    // Only the sideways distance counts: from x 300 to 240 is -60 and rewinds, from 300 to 360 is
    // 60 and goes forward.
    const int dx = event->position().toPoint().x() - pressPosition_.x();
    if (std::abs(dx) > kSwipeDistance && session_ && session_->isFileLoaded()) {
        // A click just before the swipe may have left the timer running; it must not toggle the
        // controls as well.
        tapTimer_.stop();
        dx < 0 ? rewind() : forward();
        return;
    }
    if (tapEnabled_) {
        tapTimer_.start();
    }
}

// Qt sends press, release, double click, release. The first release started the tap timer, so it
// is stopped here, and clearing pressed_ makes the last release count for nothing.
void MediaPlayerController::mouseDoubleClickEvent(QMouseEvent* event) {
    tapTimer_.stop();
    pressed_ = false;
    handleDoubleTap();
    event->accept();
}

void MediaPlayerController::mouseMoveEvent(QMouseEvent* event) {
    if (tapEnabled_) {
        controlView_->reveal();
    }
    QWidget::mouseMoveEvent(event);
}

// Watches the overlay, its controls, the video view and the host window. Except for keys on the
// controls, events go on to the base class, so the watched widgets still get them.
bool MediaPlayerController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == controlView_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        updateCursor();
        placeSubtitles();
        if (event->type() == QEvent::Hide && isVisible()) {
            setFocus();  // the keys come back to the screen with the controls gone
        }
    } else if (event->type() == QEvent::KeyPress &&
               controlView_->isAncestorOf(qobject_cast<QWidget*>(watched))) {
        return controlKeyPressed(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::FocusIn &&
               controlView_->isAncestorOf(qobject_cast<QWidget*>(watched))) {
        controlView_->reveal();
    } else if (watched == window() && watched != this &&
               event->type() == QEvent::WindowStateChange) {
        // Minimised is the desktop's background: a video pauses, a song plays on.
        if (window()->isMinimized() && isVideo() && session_ && session_->state() == 0) {
            pause();
        }
        controlView_->setWindowFullScreen(window()->isFullScreen());
    } else if (watched == window() && watched != this && event->type() == QEvent::Close) {
        if (session_ && !session_->isDismissed()) {
            back();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MediaPlayerController::closeEvent(QCloseEvent* event) {
    // Closing the window is leaving the player: position and preview are stored.
    back();
    event->accept();
}

// Returning true keeps the key from the control. Otherwise Space would press the focused button as
// well as play or pause.
bool MediaPlayerController::controlKeyPressed(QWidget* control, QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            controlView_->reveal();
            // False lets Qt move the focus as usual; the overlay is shown first so that the user
            // sees where it goes.
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                controlView_->reveal();
                button->click();
                return true;
            }
            break;
        default:
            break;
    }
    // Every other key means what it means on the screen: Space plays or pauses, Left seeks.
    keyPressEvent(event);
    return true;
}

// Clicks the overlay's button of that name, so a key does just what the button does. Returns false
// if the button is missing, disabled or hidden.
bool MediaPlayerController::pressButton(const char* objectName) {
    auto* button = controlView_->findChild<QToolButton*>(objectName);
    // isVisibleTo() ignores whether the overlay itself is hidden, so the keys work while the
    // controls are out of sight.
    if (!button || !button->isEnabled() || !button->isVisibleTo(controlView_)) {
        return false;
    }
    button->click();
    return true;
}

void MediaPlayerController::toggleHelp() {
    help_->setVisible(help_->isHidden());
    placeVideoView();
}

void MediaPlayerController::keyPressEvent(QKeyEvent* event) {
    const PlayerKey key = playerKey(event->key(), event->modifiers());
    switch (key.action) {
        case PlayerKey::None:
            // The base class leaves an unknown key unaccepted, so a parent widget can still use
            // it; hence the return before accept().
            QWidget::keyPressEvent(event);
            return;
        case PlayerKey::PressButton:
            pressButton(key.button);
            break;
        case PlayerKey::FullScreen:
            toggleWindowFullScreen();
            break;
        case PlayerKey::Back:
            // One step at a time: the help, then full screen, then the player.
            if (!help_->isHidden()) {
                toggleHelp();
            } else if (!info_->isHidden()) {
                info_->hide();
            } else if (window()->isFullScreen()) {
                toggleWindowFullScreen();
            } else {
                pressButton("backButton");
            }
            break;
        case PlayerKey::Help:
            toggleHelp();
            break;
        case PlayerKey::Screenshot:
            // Shift does not count in the map: with it, the frame at its own size.
            saveScreenshot(event->modifiers() & Qt::ShiftModifier);
            break;
        case PlayerKey::Info:
            // Shown before it is filled, because updateInfo() does nothing for a hidden table.
            info_->setVisible(info_->isHidden());
            updateInfo();
            break;
        default:
            playbackKeyPressed(key.action);
            break;
    }
    event->accept();
}

void MediaPlayerController::playbackKeyPressed(int action) {
    // Seeking and the volume need a loaded file; they show the controls for a while.
    if (!session_ || !session_->isFileLoaded()) {
        return;
    }
    switch (action) {
        case PlayerKey::Rewind:
            rewind();
            break;
        case PlayerKey::Forward:
            forward();
            break;
        case PlayerKey::VolumeUp:
        case PlayerKey::VolumeDown:
            changeVolume(action == PlayerKey::VolumeUp ? kVolumeStep : -kVolumeStep);
            break;
        case PlayerKey::Mute:
            toggleMute();
            break;
        default:
            // Returns without showing the controls: these changes are told on the on-screen line
            // instead.
            adjustmentKeyPressed(action);
            return;
    }
    controlView_->reveal();
}

// Relies on playbackKeyPressed() having checked that a file is loaded, so session_ is not tested
// again.
void MediaPlayerController::adjustmentKeyPressed(int action) {
    switch (action) {
        case PlayerKey::Slower:
            // Steps multiply, so Slower undoes Faster: 1.0, 1.1, 1.21, then back to 1.1.
            session_->setSpeed(session_->speed() / kSpeedStep);
            break;
        case PlayerKey::Faster:
            session_->setSpeed(session_->speed() * kSpeedStep);
            break;
        case PlayerKey::NormalSpeed:
            session_->setSpeed(1.0);
            break;
        case PlayerKey::NextPicture:
        case PlayerKey::PreviousPicture:
            // For a song a step that fails stays silent, as there is no picture to step.
            if (!session_->stepFrame(action == PlayerKey::NextPicture ? 1 : -1) && isVideo()) {
                line_->say(screenText("Picture steps need Lorvane's own engine"));
            }
            break;
        case PlayerKey::Loop:
            session_->toggleLoop();
            break;
        case PlayerKey::AudioEarlier:
        case PlayerKey::AudioLater:
            // Adds to the current delay, so presses add up: two of AudioLater from 0 give 0.1, and
            // one of AudioEarlier takes that back to 0.05.
            session_->setAudioDelay(session_->parameters().audioDelay +
                                    (action == PlayerKey::AudioLater ? 0.05 : -0.05));
            break;
        case PlayerKey::SubtitlesEarlier:
        case PlayerKey::SubtitlesLater:
            session_->setSubtitleDelay(session_->parameters().subtitleDelay +
                                       (action == PlayerKey::SubtitlesLater ? 0.1 : -0.1));
            break;
        // Up lowers the stored number and Down raises it: from 90, Up gives 88 and Down gives 92.
        case PlayerKey::SubtitlesUp:
        case PlayerKey::SubtitlesDown:
            // Percent of the picture's height; R and T alone stay repeat and the rest of the map.
            SubtitleSettings::storePosition(SubtitleSettings::stored().position +
                                            (action == PlayerKey::SubtitlesUp ? -2 : 2));
            break;
        default:
            break;
    }
}

}  // namespace lorvane
