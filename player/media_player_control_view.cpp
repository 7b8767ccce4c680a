/*
 * Builds and runs the overlay of controls that lies over the player: a top bar with title and
 * position, a middle part that holds either the video options or the audio pane, and a bottom bar
 * with transport and volume. User input leaves through delegate_, and the player's state comes
 * back through setters such as play(), pause() and setMediaType(), which change what is shown
 * without calling the delegate. For a new file, reset() comes first, then setMediaType(), then the
 * details of the file. The auto-hide timer, pointerBar_ and fade() decide together when the
 * overlay goes away. The audio pane turns between cover, playlist and equalizer by flips that run
 * one at a time.
 */
#include "player/media_player_control_view.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QShowEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/animations.h"
#include "platform/defaults.h"
#include "platform/images.h"
#include "platform/preference_keys.h"
#include "platform/theme.h"
#include "player/busy_indicator.h"
#include "player/cover_view.h"
#include "player/equalizer_view.h"
#include "player/flip_transition.h"
#include "player/jump_slider.h"
#include "player/marquee_label.h"
#include "player/play_list_view.h"
#include "player/position_slider.h"
#include "player/screen_text.h"
#include "player/time_split.h"

namespace lorvane {

namespace {

// The constructor reads the repeat and shuffle keys that the button handlers write; setLyrics()
// and toggleLyrics() share the third in the same way.
const char* const kRepeatKey = kRepeatModePreference;
const char* const kShuffleKey = kRandomShufflePreference;
const char* const kLyricsHiddenKey = kAudioInfoHiddenPreference;

// The bars: the surface colour, letting some of the picture through.
void paintBar(QWidget* bar) {
    // An alpha of 225 out of 255 leaves the bar about 88 percent opaque.
    QColor colour = theme::kSurface;
    colour.setAlpha(225);
    // A plain child widget does not paint its Window colour by itself, so without this the bar
    // would be fully transparent.
    bar->setAutoFillBackground(true);
    // A click on a bar is not a click on the video.
    bar->setAttribute(Qt::WA_NoMousePropagation);
    // Starting from the bar's own palette changes the one role and leaves the text colours as they
    // are.
    QPalette colours = bar->palette();
    colours.setColor(QPalette::Window, colour);
    bar->setPalette(colours);
}

QLabel* centredLabel(const char* name, int pointSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

}  // namespace

// The delegate may itself still be under construction, as MediaPlayerController passes itself from
// its initializer list. The pointer is therefore just stored here, and no request is sent before
// the constructor is done. The three bars and the audio pane have to be built before the refresh
// calls, the event filters and the tab order, which use their buttons.
MediaPlayerControlView::MediaPlayerControlView(MediaPlayerControlViewDelegate* delegate,
                                               QWidget* parent)
    : QWidget(parent), delegate_(delegate) {
    setObjectName("controlView");
    // One shot per countdown: autoHide() starts a new one itself when it decides to wait.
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
    // The three share row 0. The audio pane and the indicator span both columns while the options
    // bar keeps to the left one, and setMediaType() shows either the pane or the bar.
    middle->addWidget(audioPane_, 0, 0, 1, 2);
    middle->addWidget(optionsBar_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    middle->addWidget(activityIndicator_, 0, 0, 1, 2, Qt::AlignCenter);
    // Column 1 takes the spare width, so the column of the options bar stays as narrow as the bar.
    middle->setColumnStretch(1, 1);
    layout->addWidget(playerView_, 1);
    layout->addWidget(buildBottomBar());

    // A stored value may be out of range, and refreshRepeat() uses the mode as an index into
    // arrays of three: 7 becomes 2 and -1 becomes 0.
    repeatMode_ = std::clamp(Defaults::integer(kRepeatKey, 0), 0, 2);
    randomShuffle_ = Defaults::boolean(kShuffleKey, false);
    refreshRepeat();
    refreshShuffle();
    // Both stay away until setMediaType() says which of them the file needs.
    audioPane_->hide();
    optionsBar_->hide();

    // The pointer is followed over the bars, which keep the moves over them to themselves.
    // Their buttons and sliders are watched too: a control that takes a move keeps it from the bar.
    for (QWidget* bar : pointerBars()) {
        // Without tracking, a widget gets move events just while a mouse button is held down.
        bar->setMouseTracking(true);
        bar->installEventFilter(this);
        // This finds the descendants that exist now, at any depth. A control put into a bar later
        // has to get the filter by itself, or the overlay could fade while the pointer rests on
        // it.
        for (QWidget* control : bar->findChildren<QWidget*>()) {
            control->installEventFilter(this);
        }
    }

    // Left to right and top to bottom as the controls are seen.
    const auto controls = keyboardControls();
    // The loop links neighbours, so it starts at the second control: 13 controls make 12 links.
    for (std::size_t i = 1; i < controls.size(); ++i) {
        setTabOrder(controls[i - 1], controls[i]);
    }
    // A ring shows which control has the keyboard.
    setStyleSheet(QStringLiteral(R"(
QToolButton { border: 2px solid transparent; border-radius: 8px; background: transparent; }
QToolButton:hover { background: rgba(255, 255, 255, 24); }
QToolButton:pressed { background: rgba(255, 255, 255, 48); }
QToolButton:focus { border-color: %1; }
)")
                      .arg(theme::kAccent.name()));
}

// The order given here is the tab order. The controller also installs its key filter on these
// widgets, so a focusable control left out of the list would keep its keys from
// controlKeyPressed().
std::vector<QWidget*> MediaPlayerControlView::keyboardControls() const {
    return {audioTrackButton_, fullscreenButton_, subtitlesButton_, repeatButton_,
            randomButton_,     equalizerButton_,  trackListButton_, backButton_,
            prevTrackButton_,  playPauseButton_,  nextTrackButton_, selectTrackButton_,
            volumeSlider_};
}

// Makes a button as a child of the overlay; the builder that asked for it then moves it into a bar
// through a layout or setParent(). The image and hint given here are the starting state, which the
// refresh and set methods replace later.
QToolButton* MediaPlayerControlView::button(const char* objectName, const char* image,
                                            const char* hint) {
    auto* button = new QToolButton(this);
    // The controller's pressButton() looks buttons up by this name. If one side is renamed alone,
    // the lookup finds nothing and the key does nothing, without an error.
    button->setObjectName(objectName);
    // Reached by Tab, never by a click: a clicked button must not take the keys from the screen.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(30, 30));
    setImage(button, image);
    // A null hint leaves the texts to the caller: the repeat button gets its own from
    // refreshRepeat().
    if (hint) {
        setHint(button, screenText(hint));
    }
    return button;
}

// The icon-only buttons have no text, so the tooltip and the name for screen readers are set
// together and cannot drift apart.
void MediaPlayerControlView::setHint(QToolButton* button, const QString& hint) {
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}

void MediaPlayerControlView::setImage(QToolButton* button, const char* image) {
    button->setIcon(images::icon(image));
    // Keeps the image name with the button, so that the state it shows can be read from outside.
    button->setProperty("image", QString(image));
}

// Builds the title, the time and the position slider, and wires the slider so that a drag holds
// playback and a release resumes it.
QWidget* MediaPlayerControlView::buildTopBar() {
    topView_ = new QWidget(this);
    topView_->setObjectName("topView");
    paintBar(topView_);
    titleLabel_ = new MarqueeLabel(topView_);
    titleLabel_->setObjectName("titleLabel");
    QFont titleFont = titleLabel_->font();
    titleFont.setBold(true);
    titleFont.setPointSize(12);
    titleLabel_->setFont(titleFont);
    timeLabel_ = new QLabel(topView_);
    timeLabel_->setObjectName("timeLabel");
    timeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont timeFont = timeLabel_->font();
    timeFont.setBold(true);
    timeFont.setPointSize(10);
    timeLabel_->setFont(timeFont);
    // The width is measured with the label's font, so the font has to be set first. The sample has
    // the 17 characters timeText() gives below 100 hours, and the fixed width keeps the title from
    // shifting as digits change.
    timeLabel_->setFixedWidth(
        std::max(120, timeLabel_->fontMetrics().horizontalAdvance("00:00:00/00:00:00") + 8));
    sliderView_ = new QWidget(topView_);
    positionSlider_ = new PositionSlider(sliderView_);
    auto* sliderLayout = new QHBoxLayout(sliderView_);
    sliderLayout->setContentsMargins(0, 0, 0, 0);
    sliderLayout->addWidget(positionSlider_);
    // The position is a fraction of the length, not seconds; timeText() multiplies it by the
    // length to get the time.
    positionSlider_->onSeek = [this](double position) { delegate_->setPosition(position); };
    // Held during playback: the engine pauses, the button still shows "pause".
    positionSlider_->onPressed = [this] {
        invalidateAutoHideTimer();
        if (playing_) {
            // Set before the engine is told. The controller's stateChanged(1) calls pause() here,
            // and without the flag that would clear playing_ and leave nothing to resume on
            // release.
            ignorePause_ = true;
            delegate_->pause();
        }
    };
    positionSlider_->onReleased = [this] {
        scheduleAutoHideTimer();
        if (playing_) {
            // playing_ has kept its value through the hold, so a file that was paused before the
            // drag stays paused after it. The flag is cleared first, so that later pauses count
            // again.
            ignorePause_ = false;
            delegate_->play();
        }
    };

    auto* labels = new QHBoxLayout;
    labels->addWidget(titleLabel_, 1);
    labels->addWidget(timeLabel_);
    auto* layout = new QVBoxLayout(topView_);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(labels, 1);
    layout->addWidget(sliderView_);
    // The same height as reset() restores when a file of known length follows one without.
    topView_->setFixedHeight(85);
    return topView_;
}

// Builds the transport buttons and the volume slider in a panel of fixed width, centred between
// two equal stretches.
QWidget* MediaPlayerControlView::buildBottomBar() {
    auto* bar = new QWidget(this);
    bottomBar_ = bar;
    bar->setObjectName("bottomBar");
    paintBar(bar);
    bar->setFixedHeight(92);
    backButton_ = button("backButton", "BackButton", "Back");
    prevTrackButton_ = button("prevTrackButton", "PrevButton", "Previous Track");
    playPauseButton_ = button("playPauseButton", "PlayButton", "Play");
    nextTrackButton_ = button("nextTrackButton", "NextButton", "Next Track");
    selectTrackButton_ = button("selectTrackButton", "StarButton", "Select Chapter");
    volumeSlider_ = new JumpSlider(Qt::Horizontal, bar);
    volumeSlider_->setObjectName("volumeSlider");
    volumeSlider_->setAccessibleName(screenText("Volume"));
    volumeSlider_->setFocusPolicy(Qt::TabFocus);
    volumeSlider_->setRange(0, 100);
    // Set before valueChanged is connected below, so this starting value does not reach the
    // delegate as a request from the user.
    volumeSlider_->setValue(100);
    volumeSlider_->setFixedHeight(23);

    connect(backButton_, &QToolButton::clicked, this, [this] { delegate_->back(); });
    connect(prevTrackButton_, &QToolButton::clicked, this, [this] {
        // The controls stay up while another file loads; the controller's fileLoaded() starts the
        // countdown again.
        invalidateAutoHideTimer();
        delegate_->prevTrack();
    });
    connect(nextTrackButton_, &QToolButton::clicked, this, [this] {
        invalidateAutoHideTimer();
        delegate_->nextTrack();
    });
    connect(playPauseButton_, &QToolButton::clicked, this, [this] { togglePlayPause(); });
    connect(selectTrackButton_, &QToolButton::clicked, this, [this] {
        // The countdown rests while the list is open and starts again from the finished handler in
        // the controller's presentList().
        invalidateAutoHideTimer();
        delegate_->changeTrack();
    });
    // Turns whole percents into a fraction: 40 becomes 0.4. setVolume() blocks this signal, so
    // volumes reported by the player do not come back here as requests.
    connect(volumeSlider_, &QSlider::valueChanged, this,
            [this](int value) { delegate_->setVolume(static_cast<float>(value) / 100.0f); });
    // While the slider is held the overlay must not fade away from under the pointer.
    connect(volumeSlider_, &QSlider::sliderPressed, this, [this] { invalidateAutoHideTimer(); });
    connect(volumeSlider_, &QSlider::sliderReleased, this, [this] { scheduleAutoHideTimer(); });

    auto* panel = new QWidget(bar);
    panel->setFixedWidth(300);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(backButton_);
    buttons->addStretch(1);
    buttons->addWidget(prevTrackButton_);
    buttons->addWidget(playPauseButton_);
    buttons->addWidget(nextTrackButton_);
    buttons->addStretch(1);
    buttons->addWidget(selectTrackButton_);
    auto* column = new QVBoxLayout(panel);
    // The heights add up to the bar's 92 pixels: margins of 10 and 10, buttons of 44, spacing of 5
    // and the slider's 23. A change to one of them needs a matching change to the bar.
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(5);
    column->addLayout(buttons);
    column->addWidget(volumeSlider_);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(panel);
    layout->addStretch(1);
    return bar;
}

// Builds the narrow column of video options. The bar is 50 wide with margins of 3, which leaves 44
// for buttons of 40.
QWidget* MediaPlayerControlView::buildOptionsBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("optionsBar");
    paintBar(bar);
    bar->setFixedWidth(50);
    audioTrackButton_ = button("audioTrackButton", "AudioTrackButton", "Select Audio Track");
    fullscreenButton_ = button("fullscreenButton", "FullscreenOnButton", "Enable Fullscreen Mode");
    subtitlesButton_ = button("subtitlesButton", "SubtitleButton", "Select Subtitles");
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(3, 8, 3, 8);
    layout->setSpacing(5);
    for (auto* each : {audioTrackButton_, fullscreenButton_, subtitlesButton_}) {
        // As children of the bar the buttons are hidden along with it. The controller's
        // pressButton() depends on that to refuse the keys of options that are not on show.
        each->setParent(bar);
        each->setFixedSize(40, 40);
        layout->addWidget(each);
    }
    connect(audioTrackButton_, &QToolButton::clicked, this,
            [this] { delegate_->changeAudioTrack(); });
    connect(fullscreenButton_, &QToolButton::clicked, this, [this] { toggleFullscreen(); });
    connect(subtitlesButton_, &QToolButton::clicked, this,
            [this] { delegate_->selectSubtitles(); });
    return bar;
}

// Builds what an audio file shows in place of a picture: a bar with the list buttons around the
// three labels, and below it a stack with cover, playlist and equalizer. It also wires the
// callbacks of these three views.
QWidget* MediaPlayerControlView::buildAudioPane() {
    audioPane_ = new QWidget(this);
    audioPane_->setObjectName("audioPane");
    topAudioBar_ = new QWidget(audioPane_);
    topAudioBar_->setObjectName("topAudioBar");
    paintBar(topAudioBar_);
    topAudioBar_->setFixedHeight(80);
    repeatButton_ = button("repeatButton", "RepeatButton", nullptr);
    randomButton_ = button("randomButton", "RandomButton", "Enable Shuffle");
    equalizerButton_ = button("equalizerButton", "EqualizerButton", "Equalizer");
    trackListButton_ = button("trackListButton", "TrackListButton", "Playlist");
    albumLabel_ = centredLabel("albumLabel", 13, true, topAudioBar_);
    artistLabel_ = centredLabel("artistLabel", 13, true, topAudioBar_);
    trackLabel_ = centredLabel("trackLabel", 10, false, topAudioBar_);
    // trackText() returns HTML with its text escaped, so the format is fixed instead of being
    // guessed from the content.
    trackLabel_->setTextFormat(Qt::RichText);
    QPalette grey = trackLabel_->palette();
    grey.setColor(QPalette::WindowText, theme::kSecondaryText);
    trackLabel_->setPalette(grey);
    auto* labels = new QVBoxLayout;
    labels->setContentsMargins(0, 10, 0, 10);
    labels->setSpacing(0);
    for (auto* label : {albumLabel_, artistLabel_, trackLabel_}) {
        // Three rows of 20 and margins of 10 and 10 fill the 80 pixels of topAudioBar_.
        // setTrack(), setAlbum() and setArtist() show or hide the rows one by one.
        label->setFixedHeight(20);
        labels->addWidget(label);
    }
    auto* bar = new QHBoxLayout(topAudioBar_);
    bar->setContentsMargins(8, 0, 8, 0);
    for (auto* each : {repeatButton_, randomButton_}) {
        each->setFixedSize(40, 40);
        bar->addWidget(each);
    }
    bar->addLayout(labels, 1);
    for (auto* each : {equalizerButton_, trackListButton_}) {
        each->setFixedSize(40, 40);
        bar->addWidget(each);
    }

    audioContentView_ = new QStackedWidget(audioPane_);
    coverView_ = new CoverView(audioContentView_);
    playListView_ = new PlayListView(audioContentView_);
    equalizerView_ = new EqualizerView(audioContentView_);
    // The cover goes in first because a QStackedWidget shows the first page it is given until told
    // otherwise.
    audioContentView_->addWidget(coverView_);
    audioContentView_->addWidget(playListView_);
    audioContentView_->addWidget(equalizerView_);
    auto* layout = new QVBoxLayout(audioPane_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topAudioBar_);
    layout->addWidget(audioContentView_, 1);

    connect(repeatButton_, &QToolButton::clicked, this, [this] {
        // The mode runs 0, 1, 2 and back to 0, which keeps it inside the range refreshRepeat() can
        // index.
        repeatMode_ = repeatMode_ == 2 ? 0 : repeatMode_ + 1;
        Defaults::setInteger(kRepeatKey, repeatMode_);
        refreshRepeat();
        delegate_->setRepeatMode(repeatMode_);
        reloadPlayList();
    });
    connect(randomButton_, &QToolButton::clicked, this, [this] {
        randomShuffle_ = !randomShuffle_;
        Defaults::setBoolean(kShuffleKey, randomShuffle_);
        refreshShuffle();
        delegate_->setRandomShuffle(randomShuffle_);
        // The list is read again after the delegate has the new setting, since the tracks come
        // from the delegate and would otherwise show the state before the click.
        reloadPlayList();
    });
    connect(trackListButton_, &QToolButton::clicked, this, [this] { togglePane(Pane::PlayList); });
    connect(equalizerButton_, &QToolButton::clicked, this, [this] { togglePane(Pane::Equalizer); });
    // A tap on the cover switches the lyrics, and a double tap opens the playlist just as its
    // button does.
    coverView_->onTap = [this] { toggleLyrics(); };
    coverView_->onDoubleTap = [this] { togglePane(Pane::PlayList); };
    playListView_->onSelect = [this](const auto& file) { delegate_->selectTrack(file); };
    equalizerView_->onGainsChanged = [this] { delegate_->updateEqualizerGains(); };
    equalizerView_->onShowPresets = [this] { delegate_->showEqualizerPresets(); };
    return audioPane_;
}

// Shows a mode that was set elsewhere. Unlike a click on the buttons it neither stores the
// preference nor calls the delegate.
void MediaPlayerControlView::showRepeatMode(int repeatMode, bool randomShuffle) {
    repeatMode_ = std::clamp(repeatMode, 0, 2);
    randomShuffle_ = randomShuffle;
    refreshRepeat();
    refreshShuffle();
}

// Brings image and texts of the repeat button in line with repeatMode_. In mode 1 the button looks
// active and offers "Repeat Song", the step to mode 2. The mode has to be 0 to 2 here, so whoever
// sets it clamps or wraps it first.
void MediaPlayerControlView::refreshRepeat() {
    static const char* const kImages[] = {"RepeatButton", "RepeatButtonActive",
                                          "Repeat1ButtonActive"};
    // The value says what the next tap does.
    static const char* const kValues[] = {"Repeat All", "Repeat Song", "Repeat None"};
    setImage(repeatButton_, kImages[repeatMode_]);
    // The name stays the same in all three modes, and the description carries the part that
    // changes.
    repeatButton_->setAccessibleName(screenText("Repeat"));
    repeatButton_->setAccessibleDescription(screenText(kValues[repeatMode_]));
    repeatButton_->setToolTip(screenText(kValues[repeatMode_]));
}

// The image shows the present state, while the hint names what a click would do.
void MediaPlayerControlView::refreshShuffle() {
    setImage(randomButton_, randomShuffle_ ? "RandomButtonActive" : "RandomButton");
    setHint(randomButton_, screenText(randomShuffle_ ? "Disable Shuffle" : "Enable Shuffle"));
}

// Fetches the tracks and the current one from the delegate, hands both to the view and then asks
// it to update, so that it works with a matching pair.
void MediaPlayerControlView::reloadPlayList() {
    playListView_->setTrackList(delegate_->trackList());
    playListView_->setCurrentItem(delegate_->currentTrackListItem());
    playListView_->updateTrackList();
}

// Puts the overlay into its loading state for a new file. The controller calls it before the file
// is open, so what is known of tracks, lyrics and options is cleared here and filled in after
// loading.
void MediaPlayerControlView::reset(const QString& title, double duration) {
    titleLabel_->setText(title);
    trackLabel_->clear();
    albumLabel_->clear();
    artistLabel_->clear();
    // Empty lyrics also hide the lyrics view, without touching the user's preference.
    setLyrics({});
    optionsBar_->hide();
    coverView_->setImage({});
    playing_ = false;
    // A duration of exactly 0 means there is no length to show, so time and slider give way and
    // the bar shrinks from 85 to 67 pixels. The flag lets the layout change just when this differs
    // from the previous file.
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
    setImage(fullscreenButton_, "FullscreenOnButton");
    // The position goes back first, because setLength() writes the label again from the slider's
    // position. A file of 3723 seconds then starts at "00:00:00/01:02:03".
    setPosition(0, false);
    setLength(static_cast<float>(duration));
    // An open playlist or equalizer stays open while the next track loads; the pane is taken away
    // for the spinner just when the cover is showing.
    if (pane_ == Pane::Cover) {
        for (auto* label : {albumLabel_, artistLabel_, trackLabel_}) {
            label->hide();
        }
        audioPane_->hide();
        activityIndicator_->startAnimating();
    }
}

// Switches the basic controls both ways, but the three list buttons just off. Whether a file has
// tracks, chapters or subtitles is known to the caller, who enables those through their own
// setters.
void MediaPlayerControlView::setControlsEnabled(bool enabled) {
    positionSlider_->setEnabled(enabled);
    volumeSlider_->setEnabled(enabled);
    playPauseButton_->setEnabled(enabled);
    prevTrackButton_->setEnabled(enabled);
    nextTrackButton_->setEnabled(enabled);
    if (!enabled) {
        selectTrackButton_->setEnabled(false);
        audioTrackButton_->setEnabled(false);
        subtitlesButton_->setEnabled(false);
    }
}

// Chooses between the audio pane and the video options, and decides through mediaType_ whether the
// auto-hide timer may run. It clears the cover and hides the lyrics, so it has to come before
// setAudioCoverImage() and setLyrics().
void MediaPlayerControlView::setMediaType(int mediaType) {
    mediaType_ = mediaType;
    if (mediaType == MediaTypeAudio) {
        optionsBar_->hide();
        audioPane_->show();
        coverView_->setImage({});
        coverView_->lyricsView()->hide();
        setHint(selectTrackButton_, screenText("Select Track"));
    } else {
        audioPane_->hide();
        optionsBar_->show();
        setHint(selectTrackButton_, screenText("Select Chapter"));
    }
}

void MediaPlayerControlView::setCurrentMediaFile(const std::shared_ptr<MediaFile>& file) {
    playListView_->setCurrentTrack(file);
}

void MediaPlayerControlView::setAudioCoverImage(const QPixmap& image) {
    coverView_->setImage(image);
}

void MediaPlayerControlView::setLyrics(const QString& lyrics) {
    lyrics_ = lyrics;
    coverView_->lyricsView()->setPlainText(lyrics);
    coverView_->lyricsView()->setAlignment(Qt::AlignCenter);
    // Lyrics show when there are some and the user has not hidden them; the choice carries over
    // from song to song.
    coverView_->lyricsView()->setVisible(!lyrics.isEmpty() &&
                                         !Defaults::boolean(kLyricsHiddenKey, false));
}

// Shows or hides the lyrics and remembers the choice. On a song without lyrics a tap still records
// "shown", so the next song that has some will show them.
void MediaPlayerControlView::toggleLyrics() {
    QTextEdit* lyrics = coverView_->lyricsView();
    // isHidden() looks at the view's own state, whereas isVisible() would also be false when a
    // parent is hidden.
    if (lyrics->isHidden()) {
        if (!lyrics_.isEmpty()) {
            lyrics->show();
        }
        Defaults::setBoolean(kLyricsHiddenKey, false);
    } else {
        lyrics->hide();
        Defaults::setBoolean(kLyricsHiddenKey, true);
    }
}

// Gives the track line as HTML, with the word between the numbers larger. For 3 of 12 the text has
// 7 characters, start is 2 and end is 4, so "3 " and " 12" stay plain around "of". Without a track
// number it says the track is unknown, and without a count it gives the number alone.
QString MediaPlayerControlView::trackText(int track, int trackCount) {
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
    const qsizetype end = std::max<qsizetype>(start, text.size() - second.size() - 1);
    return text.left(start).toHtmlEscaped() + "<span style=\"font-size:12pt;font-weight:600\">" +
           text.mid(start, end - start).toHtmlEscaped() + "</span>" + text.mid(end).toHtmlEscaped();
}

void MediaPlayerControlView::setTrack(int track, int trackCount) {
    trackLabel_->setText(trackText(track, trackCount));
    trackLabel_->show();
}

// A missing album and an empty one are treated alike: the label is hidden and its row closes up.
void MediaPlayerControlView::setAlbum(const std::optional<std::string>& album) {
    albumLabel_->setText(album ? QString::fromStdString(*album) : QString());
    albumLabel_->setVisible(album.has_value() && !album->empty());
}

void MediaPlayerControlView::setArtist(const std::optional<std::string>& artist) {
    artistLabel_->setText(artist ? QString::fromStdString(*artist) : QString());
    artistLabel_->setVisible(artist.has_value() && !artist->empty());
}

// Shows the state without asking for it, so the controller can call it with a file's stored
// setting.
void MediaPlayerControlView::setFullscreen(bool fullscreen) {
    fullscreen_ = fullscreen;
    setImage(fullscreenButton_, fullscreen ? "FullscreenOffButton" : "FullscreenOnButton");
    setHint(fullscreenButton_,
            screenText(fullscreen ? "Disable Fullscreen Mode" : "Enable Fullscreen Mode"));
}

// The overlay changes first, so the value passed on is the new one.
void MediaPlayerControlView::toggleFullscreen() {
    setFullscreen(!fullscreen_);
    delegate_->setFullscreen(fullscreen_);
}

// Formats elapsed and total time from a fraction and a length in seconds: 0.5 of 3600 gives
// "00:30:00/01:00:00".
QString MediaPlayerControlView::timeText(double position, float length) {
    const float elapsed = static_cast<float>(position) * length;
    const auto now = splitTime(elapsed);
    const auto total = splitTime(length);
    return QString::asprintf("%02d:%02d:%02d/%02d:%02d:%02d", now.hours, now.minutes, now.seconds,
                             total.hours, total.minutes, total.seconds);
}

// Keeps the length for later label updates and redraws the label at the slider's present position.
void MediaPlayerControlView::setLength(float seconds) {
    length_ = seconds;
    updateTimeLabel(positionSlider_->position());
}

void MediaPlayerControlView::updateTimeLabel(double position) {
    timeLabel_->setText(timeText(position, length_));
}

void MediaPlayerControlView::setPosition(double position, bool) {
    positionSlider_->setPosition(position);
    updateTimeLabel(position);
}

// The button changes at once and the request follows. When the player reports back through play()
// or pause(), the same state is simply set again.
void MediaPlayerControlView::togglePlayPause() {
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

// Takes over what the player reports. Calling the delegate from here would turn a report into a
// new request.
void MediaPlayerControlView::play() {
    playing_ = true;
    setHint(playPauseButton_, screenText("Pause"));
    setImage(playPauseButton_, "PauseButton");
}

void MediaPlayerControlView::pause() {
    // While the position slider is held, the pause comes from the drag itself and must not show.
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

// Starts the countdown afresh. For audio it is just stopped, as there is no picture to uncover and
// the controls stay.
void MediaPlayerControlView::scheduleAutoHideTimer() {
    autoHideTimer_.stop();
    if (mediaType_ == MediaTypeVideo) {
        autoHideTimer_.start();
    }
}

void MediaPlayerControlView::invalidateAutoHideTimer() {
    autoHideTimer_.stop();
}

void MediaPlayerControlView::autoHide() {
    // A pointer resting on a bar buys another full interval instead of losing the control under
    // it.
    if (pointerOverControls()) {
        scheduleAutoHideTimer();
        return;
    }
    fade(false);
}

bool MediaPlayerControlView::pointerOverControls() const {
    // A bar that was hidden under the pointer does not count, though pointerBar_ may still name
    // it.
    return pointerBar_ && pointerBar_->isVisible();
}

// A move gets here when no bar held it back, since paintBar() stops mouse events at the bars.
void MediaPlayerControlView::mouseMoveEvent(QMouseEvent* event) {
    pointerBar_ = nullptr;  // over the picture
    event->ignore();        // the screen shows the controls for it
}

// None of these bars lies inside another, so a widget belongs to at most one of them.
std::array<QWidget*, 4> MediaPlayerControlView::pointerBars() const {
    return {topView_, bottomBar_, optionsBar_, topAudioBar_};
}

// Finds the bar that the watched widget is or belongs to and keeps pointerBar_ up to date for
// pointerOverControls(). It just looks on: the event goes on to the widget.
bool MediaPlayerControlView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* bar = nullptr;
    for (QWidget* candidate : pointerBars()) {
        if (widget && (widget == candidate || candidate->isAncestorOf(widget))) {
            bar = candidate;
        }
    }
    // Moves only: a widget shown under a resting pointer is "entered" without any move.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) {
        pointerBar_ = bar;
    } else if (event->type() == QEvent::Leave && widget == bar && pointerBar_ == bar) {
        // The Leave of the bar itself counts, not that of a button in it, from which the pointer
        // may move to the next button. A late Leave must not clear another bar that the pointer
        // has already reached.
        pointerBar_ = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the controls back when they are hidden or on their way out, which an end value of 0
// tells. A fade-in under way is left alone, otherwise a stream of pointer moves would keep
// restarting it. In both cases the countdown begins again.
void MediaPlayerControlView::reveal() {
    if (isHidden() || (fadeAnimation_ && fadeAnimation_->endValue().toDouble() == 0.0)) {
        fade(true);
    }
    scheduleAutoHideTimer();
}

void MediaPlayerControlView::setVolume(float volume) {
    // Without the blocker the new value would go out through valueChanged as a request from the
    // user.
    const QSignalBlocker quiet(volumeSlider_);
    // Rounds to the nearest percent: 0.426 becomes 43, where plain truncation would give 42.
    volumeSlider_->setValue(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 100)));
}

float MediaPlayerControlView::volume() const {
    return static_cast<float>(volumeSlider_->value()) / 100.0f;
}

// Shows or hides the overlay through an opacity effect that lives just as long as the fade. With
// animations switched off the change is immediate.
void MediaPlayerControlView::fade(bool in) {
    if (fadeAnimation_) {
        // A fade stopped midway does not emit finished(), so an interrupted fade-out cannot hide
        // the overlay that is now being shown.
        fadeAnimation_->stop();
    }
    // The effect of an interrupted fade is still in place and is used again, so the new fade goes
    // on from the opacity already reached.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!animations::enabled()) {
        setGraphicsEffect(nullptr);
        setVisible(in);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(in ? 0.0 : 1.0);
        setGraphicsEffect(effect);
    }
    // A hidden widget paints nothing, so it has to be shown, still transparent, before the fade
    // can be seen.
    if (in) {
        show();
    }
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(kFadeMilliseconds);
    // With no start value set, the animation begins at the effect's present opacity: a fade-out
    // turned round at 0.4 runs from 0.4 to 1.
    animation->setEndValue(in ? 1.0 : 0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this, in] {
        // A plain widget again: an effect costs a redraw of the overlay at every frame.
        setGraphicsEffect(nullptr);
        if (!in) {
            hide();
        }
    });
    fadeAnimation_ = animation;
    // The animation deletes itself when it ends or when the next fade() stops it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MediaPlayerControlView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when the window is restored;
    // the countdown starts when the program itself shows the overlay.
    if (!event->spontaneous()) {
        scheduleAutoHideTimer();
    }
}

void MediaPlayerControlView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        // With the overlay gone there is nothing left to hide, and where the pointer was says
        // nothing about the next time it is shown.
        invalidateAutoHideTimer();
        pointerBar_ = nullptr;
    }
}

void MediaPlayerControlView::setEqualizerButtonEnabled(bool enabled) {
    equalizerButton_->setEnabled(enabled);
}

void MediaPlayerControlView::setAudioTrackButtonEnabled(bool enabled) {
    audioTrackButton_->setEnabled(enabled);
}

void MediaPlayerControlView::setTrackButtonEnabled(bool enabled) {
    selectTrackButton_->setEnabled(enabled);
}

void MediaPlayerControlView::setSubtitlesButtonEnabled(bool enabled) {
    subtitlesButton_->setEnabled(enabled);
}

void MediaPlayerControlView::updateEqualizerGains(const std::vector<float>& gains) {
    equalizerView_->updateGains(gains);
}

// Opens a side pane, or goes back to the cover when that pane is already open. Asking for the
// playlist while the equalizer shows makes two steps, cover and then playlist; from the cover it
// is one.
void MediaPlayerControlView::togglePane(Pane pane) {
    // A second request during a flip is dropped, because the steps still to run were worked out
    // from the pane it started on.
    if (animationInProgress_) {
        return;
    }
    const Pane target = pane_ == pane ? Pane::Cover : pane;
    // From one side pane to the other the content turns back to the cover first.
    std::vector<Pane> steps;
    if (pane_ != Pane::Cover && target != Pane::Cover) {
        steps.push_back(Pane::Cover);
    }
    steps.push_back(target);
    // The buttons show the final pane at once and do not flicker through the cover in between.
    setPaneImages(target);
    animationInProgress_ = true;
    flipThrough(std::move(steps));
}

// Runs the steps one after another: the end of each flip calls this method again with what is
// left. The call with no steps is the one that lets togglePane() work again, so the transition has
// to call back for the sequence to finish.
void MediaPlayerControlView::flipThrough(std::vector<Pane> steps) {
    if (steps.empty()) {
        animationInProgress_ = false;
        return;
    }
    const Pane next = steps.front();
    steps.erase(steps.begin());
    // Set as the flip begins, so that a reset() during it already goes by the coming pane.
    pane_ = next;
    if (next == Pane::PlayList) {
        // Filled before the flip, so the page that turns into view is up to date.
        reloadPlayList();
    }
    const auto side =
        next == Pane::Cover ? FlipTransition::Side::FromLeft : FlipTransition::Side::FromRight;
    // The remaining steps move into the callback, since this call returns before the flip is over.
    // The lambda is mutable because a const capture could not be moved from.
    FlipTransition::run(
        audioContentView_, paneWidget(next), side,
        [this, steps = std::move(steps)]() mutable { flipThrough(std::move(steps)); });
}

// Goes straight to a pane without a flip, with the same upkeep of pane_, button images and
// playlist.
void MediaPlayerControlView::showPane(Pane pane) {
    pane_ = pane;
    setPaneImages(pane);
    if (pane == Pane::PlayList) {
        reloadPlayList();
    }
    audioContentView_->setCurrentWidget(paneWidget(pane));
}

// At most one of the two buttons looks active; for the cover both are plain.
void MediaPlayerControlView::setPaneImages(Pane pane) {
    setImage(trackListButton_,
             pane == Pane::PlayList ? "TrackListButtonActive" : "TrackListButton");
    setImage(equalizerButton_,
             pane == Pane::Equalizer ? "EqualizerButtonActive" : "EqualizerButton");
}

QWidget* MediaPlayerControlView::paneWidget(Pane pane) const {
    switch (pane) {
        case Pane::PlayList:
            return playListView_;
        case Pane::Equalizer:
            return equalizerView_;
        case Pane::Cover:
            break;
    }
    // Reached for the cover. With no default in the switch, a compiler can point out a pane that
    // is added to the enum but not handled.
    return coverView_;
}

}  // namespace lorvane
