/*
 * Builds the parts of the player's control view: a top bar with title, time and position, a bottom
 * bar with playback buttons and volume, a column of options, and an audio pane with a stack of
 * pages. Each build method creates its widgets, keeps the ones needed later in members, connects
 * them, lays them out and returns the container. Buttons start as children of the view and move
 * into a bar when its layout takes them. The handlers use delegate_ at the time a signal fires, so
 * it has to be set before the user can act.
 */
#include "player/screens/media_player_control_view.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/images.h"
#include "platform/theme.h"
#include "player/screens/cover_view.h"
#include "player/screens/equalizer_view.h"
#include "player/screens/jump_slider.h"
#include "player/screens/marquee_label.h"
#include "player/screens/play_list_view.h"
#include "player/screens/position_slider.h"
#include "player/screens/screen_text.h"
#include "player/screens/time_split.h"

namespace lorvane {

namespace {

// The bars: the surface colour, letting some of the picture through.
void paintBar(QWidget* bar) {
    QColor colour = theme::kSurface;
    // 225 of 255 is about 88 per cent opaque.
    colour.setAlpha(225);
    // A plain child widget does not fill its own background; without this the palette colour set
    // below would not show.
    bar->setAutoFillBackground(true);
    // A click on a bar is not a click on the video.
    bar->setAttribute(Qt::WA_NoMousePropagation);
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

// Makes a flat icon button with the common size and focus rule; the bars may resize it afterwards.
// A null hint leaves it without tooltip and accessible name, as for the repeat button, which needs
// a setHint() call of its own.
QToolButton* MediaPlayerControlView::button(const char* objectName, const char* image,
                                            const char* hint) {
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    // Reached by Tab, never by a click: a clicked button must not take the keys from the screen.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(30, 30));
    setImage(button, image);
    if (hint) {
        setHint(button, screenText(hint));
    }
    return button;
}

// Sets both texts together, so that a screen reader and the tooltip say the same.
void MediaPlayerControlView::setHint(QToolButton* button, const QString& hint) {
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}

void MediaPlayerControlView::setImage(QToolButton* button, const char* image) {
    button->setIcon(images::icon(image));
    // An icon does not tell which image it was made from, so the name is kept as a property that
    // can be read back.
    button->setProperty("image", QString(image));
}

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
    // Measured after the bold font is set, because the width depends on it. A fixed width keeps
    // the title's room the same while the digits change.
    timeLabel_->setFixedWidth(
        std::max(120, timeLabel_->fontMetrics().horizontalAdvance("00:00:00/00:00:00") + 8));
    sliderView_ = new QWidget(topView_);
    positionSlider_ = new PositionSlider(sliderView_);
    auto* sliderLayout = new QHBoxLayout(sliderView_);
    sliderLayout->setContentsMargins(0, 0, 0, 0);
    sliderLayout->addWidget(positionSlider_);
    positionSlider_->onSeek = [this](double position) { delegate_->setPosition(position); };
    positionSlider_->hoverText = [this](double position) {
        // The position is a fraction of the length: 0.5 with a length_ of 5400 hands 2700 to
        // splitTime(). length_ is read at each hover, so a length set later is used.
        const auto at = splitTime(position * length_);
        return QString::asprintf("%02d:%02d:%02d", at.hours, at.minutes, at.seconds);
    };
    // The time follows the hand while it drags, not the reports of the seeks it asks for.
    connect(positionSlider_, &QSlider::sliderMoved, this, [this](int value) {
        // The cast makes this a floating-point division, giving the fraction from 0 to 1; in whole
        // numbers every value below the top would give 0.
        updateTimeLabel(static_cast<double>(value) / PositionSlider::kSteps);
    });
    // Held during playback: the engine pauses, the button still shows "pause".
    positionSlider_->onPressed = [this] {
        // The controls must not hide under a hand that holds the slider; the release starts the
        // timer again.
        invalidateAutoHideTimer();
        if (playing_) {
            // Raised before pause(), so that a state report made during the call already finds it
            // set. playing_ has to stay true through the hold, since the release handler tests it
            // to resume.
            ignorePause_ = true;
            delegate_->pause();
        }
    };
    positionSlider_->onReleased = [this] {
        scheduleAutoHideTimer();
        if (playing_) {
            // Lowered before play(), so that later pauses count again.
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
    topView_->setFixedHeight(85);
    return topView_;
}

QWidget* MediaPlayerControlView::buildBottomBar() {
    auto* bar = new QWidget(this);
    bottomBar_ = bar;
    bar->setObjectName("bottomBar");
    paintBar(bar);
    // The height is the sum of the panel's parts: margins 10 + 10, buttons 44, spacing 5 and
    // slider 23 make 92. Changing one of them means changing this too.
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
    volumeSlider_->setRange(0, 150);
    // Set before valueChanged is connected below, so the starting value is not sent to the
    // delegate.
    volumeSlider_->setValue(100);
    volumeSlider_->setFixedHeight(23);

    connect(backButton_, &QToolButton::clicked, this, [this] { delegate_->back(); });
    connect(prevTrackButton_, &QToolButton::clicked, this, [this] {
        // Comes before the delegate's call: a timer started anew during that call would otherwise
        // be stopped right after it.
        invalidateAutoHideTimer();
        delegate_->prevTrack();
    });
    connect(nextTrackButton_, &QToolButton::clicked, this, [this] {
        invalidateAutoHideTimer();
        delegate_->nextTrack();
    });
    connect(playPauseButton_, &QToolButton::clicked, this, [this] { togglePlayPause(); });
    connect(selectTrackButton_, &QToolButton::clicked, this, [this] {
        invalidateAutoHideTimer();
        delegate_->changeTrack();
    });
    // The slider counts hundredths: 100 is sent as 1.0 and the top, 150, as 1.5. A value set by
    // code raises this signal too, so it also reaches the delegate unless signals are blocked.
    connect(volumeSlider_, &QSlider::valueChanged, this,
            [this](int value) { delegate_->setVolume(static_cast<float>(value) / 100.0f); });
    // JumpSlider marks itself as held when the groove is pressed, so this fires for a jump as well
    // as for a grip on the handle.
    connect(volumeSlider_, &QSlider::sliderPressed, this, [this] { invalidateAutoHideTimer(); });
    connect(volumeSlider_, &QSlider::sliderReleased, this, [this] { scheduleAutoHideTimer(); });

    // The panel keeps its 300 pixels, and the equal stretches on both sides below hold it in the
    // middle at any window width.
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

QWidget* MediaPlayerControlView::buildOptionsBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("optionsBar");
    paintBar(bar);
    bar->setFixedWidth(50);
    audioTrackButton_ = button("audioTrackButton", "AudioTrackButton", "Select Audio Track");
    fillButton_ = button("fillButton", "FillButton", "Fill the Window");
    subtitlesButton_ = button("subtitlesButton", "SubtitleButton", "Select Subtitles");
    windowFullScreenButton_ = button("windowFullScreenButton", "FullscreenOnButton", "Full Screen");
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(3, 8, 3, 8);
    layout->setSpacing(5);
    for (auto* each :
         {audioTrackButton_, fillButton_, subtitlesButton_, windowFullScreenButton_}) {
        // button() made these children of the view; here they move into the bar. The 40 pixels
        // replace the common 44.
        each->setParent(bar);
        each->setFixedSize(40, 40);
        layout->addWidget(each);
    }
    connect(audioTrackButton_, &QToolButton::clicked, this,
            [this] { delegate_->changeAudioTrack(); });
    connect(fillButton_, &QToolButton::clicked, this, [this] { toggleFill(); });
    connect(subtitlesButton_, &QToolButton::clicked, this,
            [this] { delegate_->selectSubtitles(); });
    connect(windowFullScreenButton_, &QToolButton::clicked, this,
            [this] { delegate_->toggleWindowFullScreen(); });
    return bar;
}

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
    // Whatever is set on this label is read as markup, so angle brackets and ampersands meant
    // literally have to be escaped by the code that sets it.
    trackLabel_->setTextFormat(Qt::RichText);
    QPalette grey = trackLabel_->palette();
    grey.setColor(QPalette::WindowText, theme::kSecondaryText);
    trackLabel_->setPalette(grey);
    auto* labels = new QVBoxLayout;
    labels->setContentsMargins(0, 10, 0, 10);
    labels->setSpacing(0);
    // Three labels of 20 pixels and the margins of 10 above and below fill the bar's fixed 80
    // exactly.
    for (auto* label : {albumLabel_, artistLabel_, trackLabel_}) {
        label->setFixedHeight(20);
        labels->addWidget(label);
    }
    auto* bar = new QHBoxLayout(topAudioBar_);
    bar->setContentsMargins(8, 0, 8, 0);
    for (auto* each : {repeatButton_, randomButton_}) {
        each->setFixedSize(40, 40);
        bar->addWidget(each);
    }
    // Only the labels stretch; two buttons of equal size on each side keep them centred in the
    // bar.
    bar->addLayout(labels, 1);
    for (auto* each : {equalizerButton_, trackListButton_}) {
        each->setFixedSize(40, 40);
        bar->addWidget(each);
    }

    audioContentView_ = new QStackedWidget(audioPane_);
    coverView_ = new CoverView(audioContentView_);
    playListView_ = new PlayListView(audioContentView_);
    equalizerView_ = new EqualizerView(audioContentView_);
    // The first page added becomes the current one, so the pane opens on the cover. Being a child
    // of the stack does not make a widget a page; addWidget() does.
    audioContentView_->addWidget(coverView_);
    audioContentView_->addWidget(playListView_);
    audioContentView_->addWidget(equalizerView_);
    auto* layout = new QVBoxLayout(audioPane_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topAudioBar_);
    layout->addWidget(audioContentView_, 1);

    connect(repeatButton_, &QToolButton::clicked, this, [this] { cycleRepeatMode(); });
    connect(randomButton_, &QToolButton::clicked, this, [this] { toggleShuffle(); });
    connect(trackListButton_, &QToolButton::clicked, this, [this] { togglePane(Pane::PlayList); });
    connect(equalizerButton_, &QToolButton::clicked, this, [this] { togglePane(Pane::Equalizer); });
    coverView_->onTap = [this] { toggleLyrics(); };
    // A double click on the cover does the same as the track list button above.
    coverView_->onDoubleTap = [this] { togglePane(Pane::PlayList); };
    // The generic parameter takes the file in whatever type onSelect passes, without naming that
    // type here.
    playListView_->onSelect = [this](const auto& file) { delegate_->selectTrack(file); };
    playListView_->onSelectCueTrack = [this](int track) { delegate_->selectCueTrack(track); };
    // No gains are passed along: the equalizer view has stored them before it calls this, so they
    // can be read from there.
    equalizerView_->onGainsChanged = [this] { delegate_->updateEqualizerGains(); };
    equalizerView_->onShowPresets = [this] { delegate_->showEqualizerPresets(); };
    return audioPane_;
}

}  // namespace lorvane
