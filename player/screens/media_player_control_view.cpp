/*
 * Builds the overlay, keeps its labels and buttons in step with the player, and decides when it
 * fades away. The setters called from outside change only what is shown, while the toggle methods
 * also tell the delegate. reset starts each new file, after which the media type, titles and
 * lengths are filled in. Showing the view or calling reveal starts a one-shot timer for videos;
 * when it fires, autoHide either waits again because the pointer is on a bar or calls fade. The
 * event filter on the bars and their children keeps pointerBar_, on which that choice rests.
 */
#include "player/screens/media_player_control_view.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QShowEvent>
#include <QSlider>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/animations.h"
#include "platform/theme.h"
#include "player/screens/busy_indicator.h"
#include "player/screens/cover_view.h"
#include "player/screens/marquee_label.h"
#include "player/screens/position_slider.h"
#include "player/screens/screen_text.h"
#include "player/screens/time_split.h"

namespace lorvane {

MediaPlayerControlView::MediaPlayerControlView(MediaPlayerControlViewDelegate* delegate,
                                               QWidget* parent)
    : QWidget(parent), delegate_(delegate) {
    setObjectName("controlView");
    // One shot is enough: autoHide starts the timer again itself when the controls have to stay.
    autoHideTimer_.setSingleShot(true);
    autoHideTimer_.setInterval(kAutoHideMilliseconds);
    connect(&autoHideTimer_, &QTimer::timeout, this, [this] { autoHide(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());
    playerView_ = new QWidget(this);
    playerView_->setObjectName("playerView");
    auto* middle = new QGridLayout(playerView_);
    middle->setContentsMargins(0, 0, 0, 0);
    optionsBar_ = buildOptionsBar();
    audioPane_ = buildAudioPane();
    activityIndicator_ = new BusyIndicator(playerView_);
    // The three widgets share row 0 and lie over one another. The audio pane and the indicator
    // span both columns; the options bar keeps to the first, and the second takes up the spare
    // width.
    middle->addWidget(audioPane_, 0, 0, 1, 2);
    middle->addWidget(optionsBar_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    middle->addWidget(activityIndicator_, 0, 0, 1, 2, Qt::AlignCenter);
    middle->setColumnStretch(1, 1);
    layout->addWidget(playerView_, 1);
    layout->addWidget(buildBottomBar());

    // Has to follow the builders, because it sets the images and hints of the repeat and shuffle
    // buttons.
    loadRepeatAndShuffle();
    audioPane_->hide();
    optionsBar_->hide();

    // The pointer is followed over the bars, which keep the moves over them to themselves.
    // Their buttons and sliders are watched too: a control that takes a move keeps it from the bar.
    for (QWidget* bar : pointerBars()) {
        bar->setMouseTracking(true);
        bar->installEventFilter(this);
        // findChildren goes down through all levels, but only takes in what exists now: a control
        // added to a bar later needs the filter installed on it too.
        for (QWidget* control : bar->findChildren<QWidget*>()) {
            control->installEventFilter(this);
        }
    }

    // Left to right and top to bottom as the controls are seen.
    const auto controls = keyboardControls();
    for (std::size_t i = 1; i < controls.size(); ++i) {
        setTabOrder(controls[i - 1], controls[i]);
    }
    // A ring shows which control has the keyboard.
    setStyleSheet(QStringLiteral(R"(
QToolButton { border: 2px solid transparent; border-radius: 8px; background: transparent; }
QToolButton:hover { background: rgba(255, 255, 255, 24); }
QToolButton:pressed { background: rgba(255, 255, 255, 48); }
QToolButton:focus { border-color: %1; }
QSlider { border: 2px solid transparent; border-radius: 6px; }
QSlider:focus { border-color: %1; }
)")
                      .arg(theme::kAccent.name()));
}

// The constructor links neighbours in this list into the tab chain, so a new control belongs at
// the place where it is seen.
std::vector<QWidget*> MediaPlayerControlView::keyboardControls() const {
    return {positionSlider_,         audioTrackButton_,  fillButton_, subtitlesButton_,
            windowFullScreenButton_, repeatButton_,      randomButton_,     equalizerButton_,
            trackListButton_,        backButton_,        prevTrackButton_,  playPauseButton_,
            nextTrackButton_,        selectTrackButton_, volumeSlider_};
}

void MediaPlayerControlView::reset(const QString& title, double duration) {
    titleLabel_->setText(title);
    trackLabel_->clear();
    albumLabel_->clear();
    artistLabel_->clear();
    setLyrics({});
    optionsBar_->hide();
    coverView_->setImage({});
    playing_ = false;
    // durationHidden_ remembers the present layout, so the bar changes only on a switch between
    // files with and without a length. A song followed by a stream goes from 85 to 67 pixels high;
    // a second stream changes nothing.
    if (duration != 0 && durationHidden_) {
        durationHidden_ = false;
        timeLabel_->show();
        sliderView_->show();
        topView_->setFixedHeight(85);
    } else if (duration == 0 && !durationHidden_) {
        durationHidden_ = true;
        timeLabel_->hide();
        sliderView_->hide();
        topView_->setFixedHeight(67);
    }
    setImage(playPauseButton_, "PlayButton");
    setHint(playPauseButton_, screenText("Play"));
    setImage(fillButton_, "FillButton");
    setPosition(0, false);
    // Comes after the position is back at 0: setLength writes the time label from the slider's
    // position, so the label ends up with the new length.
    setLength(static_cast<float>(duration));
    // With the playlist or equalizer open, the audio pane and its titles stay in place over a
    // change of song, and the busy indicator is not started.
    if (pane_ == Pane::Cover) {
        for (auto* label : {albumLabel_, artistLabel_, trackLabel_}) {
            label->hide();
        }
        audioPane_->hide();
        activityIndicator_->startAnimating();
    }
}

void MediaPlayerControlView::setControlsEnabled(bool enabled) {
    positionSlider_->setEnabled(enabled);
    volumeSlider_->setEnabled(enabled);
    playPauseButton_->setEnabled(enabled);
    prevTrackButton_->setEnabled(enabled);
    nextTrackButton_->setEnabled(enabled);
    // Turning the controls on leaves these three as they are, since they depend on what the file
    // offers; their own setters turn them on.
    if (!enabled) {
        selectTrackButton_->setEnabled(false);
        audioTrackButton_->setEnabled(false);
        subtitlesButton_->setEnabled(false);
    }
}

void MediaPlayerControlView::setMediaType(int mediaType) {
    mediaType_ = mediaType;
    if (mediaType == MediaTypeAudio) {
        optionsBar_->hide();
        audioPane_->show();
        // Drops the picture and lyrics of the song before, so setAudioCoverImage and setLyrics
        // have to be called after this.
        coverView_->setImage({});
        coverView_->lyricsView()->hide();
        // Every type other than audio takes the other branch, so an unknown type gets the options
        // bar as well.
        setHint(selectTrackButton_, screenText("Select Track"));
    } else {
        audioPane_->hide();
        optionsBar_->show();
        setHint(selectTrackButton_, screenText("Select Chapter"));
    }
}

QString MediaPlayerControlView::trackText(int track, int trackCount) {
    // 0 stands for no number: track 0 gives the unknown text whatever the count, and a count of 0
    // gives the track number alone.
    if (track == 0) {
        return screenText("Unknown track").toHtmlEscaped();
    }
    if (trackCount == 0) {
        return QString::asprintf("%d", track);
    }
    const QString first = QString::asprintf("%d", track);
    const QString second = QString::asprintf("%d", trackCount);
    const QString text = screenText("%1 of %2").arg(first, second);
    // The word between the numbers; a translation that orders them otherwise gets no
    // highlight rather than a range running backwards.
    const qsizetype start = std::min<qsizetype>(first.size() + 1, text.size());
    // For 3 and 12 the English text "3 of 12" has 7 characters: start is 2 and end is 7 - 2 - 1 =
    // 4, which picks out "of" and leaves the spaces outside the span.
    const qsizetype end = std::max<qsizetype>(start, text.size() - second.size() - 1);
    // Each piece is escaped by itself, so a translation cannot bring in markup while the span
    // stays markup.
    return text.left(start).toHtmlEscaped() + "<span style=\"font-size:12pt;font-weight:600\">" +
           text.mid(start, end - start).toHtmlEscaped() + "</span>" + text.mid(end).toHtmlEscaped();
}

void MediaPlayerControlView::setTrack(int track, int trackCount) {
    trackLabel_->setText(trackText(track, trackCount));
    // Shown again here because reset hides the label when the cover is the current pane.
    trackLabel_->show();
}

void MediaPlayerControlView::setAlbum(const std::optional<std::string>& album) {
    albumLabel_->setText(album ? QString::fromStdString(*album) : QString());
    // A missing album and an empty one are treated alike: the label is hidden and leaves no gap.
    albumLabel_->setVisible(album.has_value() && !album->empty());
}

void MediaPlayerControlView::setArtist(const std::optional<std::string>& artist) {
    artistLabel_->setText(artist ? QString::fromStdString(*artist) : QString());
    artistLabel_->setVisible(artist.has_value() && !artist->empty());
}

void MediaPlayerControlView::setFill(bool fill) {
    fill_ = fill;
    // The picture fills the window (cropped) or fits in it: not the window's full screen.
    setImage(fillButton_, fill ? "FitButton" : "FillButton");
    setHint(fillButton_, screenText(fill ? "Fit the Video" : "Fill the Window"));
}

void MediaPlayerControlView::setWindowFullScreen(bool fullScreen) {
    setImage(windowFullScreenButton_, fullScreen ? "FullscreenOffButton" : "FullscreenOnButton");
    setHint(windowFullScreenButton_, screenText(fullScreen ? "Leave Full Screen" : "Full Screen"));
}

void MediaPlayerControlView::toggleFill() {
    // setFill changes only the state and the button, so the delegate is told here; it may call
    // setFill itself without being called back.
    setFill(!fill_);
    delegate_->setFill(fill_);
}

QString MediaPlayerControlView::timeText(double position, float length) {
    // The position is a fraction of the length, not seconds: 0.5 of 200 seconds is 100, which
    // reads 00:01:40/00:03:20.
    const float elapsed = static_cast<float>(position) * length;
    const auto now = splitTime(elapsed);
    const auto total = splitTime(length);
    return QString::asprintf("%02d:%02d:%02d/%02d:%02d:%02d", now.hours, now.minutes, now.seconds,
                             total.hours, total.minutes, total.seconds);
}

void MediaPlayerControlView::setLength(float seconds) {
    length_ = seconds;
    updateTimeLabel(positionSlider_->position());
}

void MediaPlayerControlView::updateTimeLabel(double position) {
    timeLabel_->setText(timeText(position, length_));
}

void MediaPlayerControlView::setPosition(double position, bool) {
    positionSlider_->setPosition(position);
    // While the user holds the slider, playback updates leave the time label alone.
    if (!positionSlider_->isSliderDown()) {
        updateTimeLabel(position);
    }
}

void MediaPlayerControlView::togglePlayPause() {
    // Flipped before the delegate is called, so isPlaying() already gives the new state if the
    // delegate asks.
    playing_ = !playing_;
    if (playing_) {
        setImage(playPauseButton_, "PauseButton");
        setHint(playPauseButton_, screenText("Pause"));
        delegate_->play();
    } else {
        setImage(playPauseButton_, "PlayButton");
        setHint(playPauseButton_, screenText("Play"));
        delegate_->pause();
    }
}

// Follows playback that was started elsewhere: state and button change, but the delegate is not
// called, unlike in togglePlayPause.
void MediaPlayerControlView::play() {
    playing_ = true;
    setHint(playPauseButton_, screenText("Pause"));
    setImage(playPauseButton_, "PauseButton");
}

void MediaPlayerControlView::pause() {
    if (ignorePause_) {
        return;
    }
    playing_ = false;
    setHint(playPauseButton_, screenText("Play"));
    setImage(playPauseButton_, "PlayButton");
}

void MediaPlayerControlView::startAnimation() {
    titleLabel_->startAnimation();
}

void MediaPlayerControlView::stopAnimating() {
    activityIndicator_->stopAnimating();
}

void MediaPlayerControlView::scheduleAutoHideTimer() {
    // Stopping first makes each call begin the full wait again. For anything but a video it stays
    // stopped, so the controls of a song do not hide by themselves.
    autoHideTimer_.stop();
    if (mediaType_ == MediaTypeVideo) {
        autoHideTimer_.start();
    }
}

void MediaPlayerControlView::invalidateAutoHideTimer() {
    autoHideTimer_.stop();
}

void MediaPlayerControlView::autoHide() {
    if (pointerOverControls()) {
        // Without a new wait the controls would stay for good once the pointer left the bar, as
        // the timer fires only once.
        scheduleAutoHideTimer();
        return;
    }
    fade(false);
}

bool MediaPlayerControlView::pointerOverControls() const {
    // The visibility check keeps a bar that was hidden under the pointer, such as the options bar
    // when a song starts, from holding the controls.
    return pointerBar_ && pointerBar_->isVisible();
}

void MediaPlayerControlView::mouseMoveEvent(QMouseEvent* event) {
    pointerBar_ = nullptr;  // over the picture
    event->ignore();        // the screen shows the controls for it
}

std::array<QWidget*, 4> MediaPlayerControlView::pointerBars() const {
    return {topView_, bottomBar_, optionsBar_, topAudioBar_};
}

bool MediaPlayerControlView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* bar = nullptr;
    for (QWidget* candidate : pointerBars()) {
        // The watched widget may be the bar itself or a control at any depth in it; both count as
        // that bar.
        if (widget && (widget == candidate || candidate->isAncestorOf(widget))) {
            bar = candidate;
        }
    }
    // Moves only: a widget shown under a resting pointer is "entered" without any move.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) {
        pointerBar_ = bar;
    } else if (event->type() == QEvent::Leave && widget == bar && pointerBar_ == bar) {
        pointerBar_ = nullptr;
    }
    // Events are only observed here and go on to their widgets as usual.
    return QWidget::eventFilter(watched, event);
}

void MediaPlayerControlView::reveal() {
    // An end value of 0 means a fade out is running, which is turned round. A fade in already
    // under way is left to finish.
    if (isHidden() || (fadeAnimation_ && fadeAnimation_->endValue().toDouble() == 0.0)) {
        fade(true);
    }
    scheduleAutoHideTimer();
}

void MediaPlayerControlView::setVolume(float volume) {
    // Keeps the slider's value signal from being taken for a change made by the user.
    const QSignalBlocker quiet(volumeSlider_);
    // The slider counts in hundredths, up to 150: 0.756 becomes 76, and 2.0 is limited to 1.5 and
    // becomes 150. volume() therefore gives back the rounded value.
    volumeSlider_->setValue(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.5f) * 100)));
}

float MediaPlayerControlView::volume() const {
    return static_cast<float>(volumeSlider_->value()) / 100.0f;
}

void MediaPlayerControlView::fade(bool in) {
    if (fadeAnimation_) {
        // A stopped animation does not emit finished, so the old fade cannot hide the view or
        // remove the effect in the middle of the new one.
        fadeAnimation_->stop();
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!animations::enabled()) {
        // Also removes an effect left by a fade that was cut short, which would otherwise leave
        // the view half transparent.
        setGraphicsEffect(nullptr);
        setVisible(in);
        return;
    }
    // An effect still here comes from an interrupted fade. It keeps its opacity, and as the
    // animation has no start value it goes on from there without a jump.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(in ? 0.0 : 1.0);
        setGraphicsEffect(effect);
    }
    if (in) {
        show();
    }
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(kFadeMilliseconds);
    animation->setEndValue(in ? 1.0 : 0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this, in] {
        // A plain widget again: an effect costs a redraw of the overlay at every frame.
        setGraphicsEffect(nullptr);
        if (!in) {
            hide();
        }
    });
    fadeAnimation_ = animation;
    // The animation deletes itself when it ends or is stopped; fadeAnimation_ is a QPointer and
    // turns null with it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MediaPlayerControlView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when the window is minimised or restored,
    // and do not touch the timer.
    if (!event->spontaneous()) {
        scheduleAutoHideTimer();
    }
}

void MediaPlayerControlView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        invalidateAutoHideTimer();
        // The controls may be hidden with the pointer still on a bar; forgetting it keeps an old
        // bar from holding them at the next show.
        pointerBar_ = nullptr;
    }
}

// setControlsEnabled does not touch this button, so its state is set here alone.
void MediaPlayerControlView::setEqualizerButtonEnabled(bool enabled) {
    equalizerButton_->setEnabled(enabled);
}

// setControlsEnabled(false) switches this button off and enabling does not bring it back, so call
// this after the controls are on again. The same holds for the track and subtitles buttons below.
void MediaPlayerControlView::setAudioTrackButtonEnabled(bool enabled) {
    audioTrackButton_->setEnabled(enabled);
}

void MediaPlayerControlView::setTrackButtonEnabled(bool enabled) {
    selectTrackButton_->setEnabled(enabled);
}

void MediaPlayerControlView::setSubtitlesButtonEnabled(bool enabled) {
    subtitlesButton_->setEnabled(enabled);
}

}  // namespace lorvane
