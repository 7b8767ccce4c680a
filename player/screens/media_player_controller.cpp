/*
 * Runs one playback session behind the player's widgets. Requests from the control overlay go down
 * to the session, and the session reports back through the listener methods, which update the
 * overlay, the loop marks, the on-screen line and the stored preferences. present() makes the
 * session, lets the caller prepare it, fills the overlay and starts it last. A load begins in
 * loadingStarted(), which blanks and disables the screen, and goes on in fileLoaded() or
 * loadFailed(). Leaving runs from back() through the session to dismiss(), which emits dismissed()
 * once the event loop is running again.
 */
#include "player/screens/media_player_controller.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/alert_width.h"
#include "platform/defaults.h"
#include "platform/images.h"
#include "platform/notification_center.h"
#include "platform/preference_keys.h"
#include "platform/theme.h"
#include "player/display_title.h"
#include "player/mpris_service.h"
#include "player/screens/marquee_label.h"
#include "player/screens/on_screen_line.h"
#include "player/screens/pause_indicator.h"
#include "player/screens/player_key_map.h"
#include "player/screens/position_slider.h"
#include "player/screens/screen_text.h"

namespace lorvane {

namespace {

QPixmap pixmapOf(const Image& image) {
    // The QImage only wraps the caller's bytes, four to a pixel, so a row of 512 pixels takes 2048
    // bytes.
    const QImage picture(image.rgba.data(), image.width, image.height, image.width * 4,
                         QImage::Format_RGBA8888);
    // The deep copy gives the picture pixels of its own, so nothing drawn later depends on the
    // lifetime of `image`.
    return QPixmap::fromImage(picture.copy());
}

}  // namespace

// Builds the widgets and the connections that last as long as the screen. There is no session yet,
// so the callbacks set up here have to cope with a null session_. The child widgets have this
// screen as parent, and Qt deletes them with it.
MediaPlayerController::MediaPlayerController(Environment environment, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      controlView_(new MediaPlayerControlView(this, this)),
      externalScreenView_(new QWidget(this)),
      help_(new QLabel(this)),
      info_(new QLabel(this)),
      line_(new OnScreenLine(this)),
      pauseIndicator_(new PauseIndicator(this)),
      idleInhibitor_(screenText("Playing a video")) {
    setObjectName("mediaPlayerController");
    setAccessibleName(screenText("Player"));
    setFocusPolicy(Qt::StrongFocus);
    // Without this a child widget does not paint its palette's Window colour, and the parent would
    // show through.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme::kVideoBackground);
    setPalette(colours);
    setMinimumSize(480, 360);

    // What the main window shows while the video plays on another screen.
    externalScreenView_->setObjectName("externalScreenView");
    externalScreenView_->setAutoFillBackground(true);
    QPalette grey = externalScreenView_->palette();
    grey.setColor(QPalette::Window, theme::kSurface);
    externalScreenView_->setPalette(grey);
    auto* placeholder = new QLabel(externalScreenView_);
    placeholder->setObjectName("tvOutPlaceholder");
    placeholder->setPixmap(
        images::pixmap("TvOutPlaceholder", QSize(240, 160), devicePixelRatioF()));
    auto* centre = new QVBoxLayout(externalScreenView_);
    centre->addWidget(placeholder, 0, Qt::AlignCenter);
    externalScreenView_->hide();

    help_->setObjectName("helpOverlay");
    help_->setText(playerKeysHelp());
    help_->setAutoFillBackground(true);
    help_->setMargin(16);
    QPalette helpColours = help_->palette();
    helpColours.setColor(QPalette::Window, theme::kSurface);
    help_->setPalette(helpColours);
    help_->hide();
    info_->setObjectName("infoOverlay");
    info_->setAccessibleName(screenText("How is this playing?"));
    info_->setAutoFillBackground(true);
    info_->setMargin(12);
    info_->setPalette(helpColours);
    info_->hide();

    pauseIndicator_->hide();
    // The overlay's show and hide events move the cursor state, the subtitles and the focus; see
    // eventFilter().
    controlView_->installEventFilter(this);
    // Moving the pointer over the picture shows the controls.
    setMouseTracking(true);
    // Tracking is set widget by widget: without it Qt sends move events only while a button is
    // held down.
    controlView_->setMouseTracking(true);
    controlView_->playerView()->setMouseTracking(true);
    // The focused control gets a key press first. The filter lets controlKeyPressed() take it, so
    // that the player's keys work wherever the focus is within the overlay.
    for (QWidget* control : controlView_->keyboardControls()) {
        control->installEventFilter(this);
    }
    // A click is acted on only after the double-click time has passed, since a second click may
    // still turn it into a double click, which stops this timer.
    tapTimer_.setSingleShot(true);
    tapTimer_.setInterval(QApplication::doubleClickInterval());
    connect(&tapTimer_, &QTimer::timeout, this, [this] { handleTap(); });

    // The callback captures this, so the returned id is kept and the destructor removes the
    // observer with it.
    headsetObserver_ =
        NotificationCenter::defaultCenter().addObserver(kHeadSetUnpluggedNotification, [this] {
            if (session_ && session_->isFileLoaded()) {
                pause();
            }
        });
    // A screen attached later takes the video; one that was there at the start does not.
    connect(qApp, &QGuiApplication::screenAdded, this,
            [this](QScreen* screen) { connectExternalScreen(screen); });
    // Only the loss of the screen that shows the video matters; other screens may come and go.
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        if (screen == externalScreen_) {
            disconnectExternalScreen();
        }
    });
}

// The order matters. Sources of callbacks go first, then the remote control, then the session.
// externalWindow_ is a QPointer: if the window is already gone it is null, and deleting null does
// nothing.
MediaPlayerController::~MediaPlayerController() {
    NotificationCenter::defaultCenter().removeObserver(headsetObserver_);
    if (window() && window() != this) {
        window()->removeEventFilter(this);
    }
    // It was built on a reference to the session, so it has to go before the session does.
    remoteControl_.reset();
    if (session_) {
        // Unregistering first keeps the session's own teardown from calling into a screen that is
        // half destroyed.
        session_->removeListener(this);
    }
    session_.reset();
    delete externalWindow_;
}

void MediaPlayerController::present(const std::vector<std::shared_ptr<MediaFile>>& files,
                                    const std::shared_ptr<MediaFile>& current, int repeatMode,
                                    bool randomShuffle) {
    present(std::make_shared<PlayList>(files, current, repeatMode, randomShuffle, true));
}

// Sets up in a fixed order: session, stored volume, the caller's `prepare`, remote control,
// overlay, start. `prepare` runs after the stored volume is set, so a volume it chooses wins.
void MediaPlayerController::present(std::shared_ptr<PlayList> playlist,
                                    const std::function<void(PlayerSession&)>& prepare) {
    session_ = std::make_unique<PlayerSession>(std::move(playlist), environment_.backends,
                                               environment_.database, this);
    // The volume the user left, for every file and every run, unless the one who opens the
    // player says otherwise.
    session_->setVolume(std::clamp(Defaults::integer(kVolumePreference, 100), 0, 150) / 100.0f);
    if (prepare) {
        prepare(*session_);
    }
    if (environment_.remoteControl) {
        remoteControl_ = std::make_unique<MprisService>(*session_);
        remoteControl_->publish();
    }
    // Repeat and shuffle are the list's: the overlay shows what it plays.
    controlView_->showRepeatMode(session_->playlist()->repeatMode(),
                                 session_->playlist()->randomShuffle());
    // The window may be a host around this widget. Its state changes and its closing reach the
    // player only through this filter.
    window()->installEventFilter(this);
    controlView_->setWindowFullScreen(window()->isFullScreen());
    setFocus();
    controlView_->setVolume(session_->volume());
    controlView_->reloadPlayList();
    // Comes last, so that the listener calls it leads to find session_ set and the overlay filled.
    session_->start();
}

QWidget* MediaPlayerController::onScreenLine() const {
    return line_;
}

void MediaPlayerController::parametersChanged(const PlaybackParameters& parameters) {
    // The new values are remembered even when nothing is loaded, so the next comparison starts
    // from the latest ones and does not announce an old change.
    const PlaybackParameters before = std::exchange(toldParameters_, parameters);
    if (!session_ || !session_->isFileLoaded()) {
        return;
    }
    showLoop(parameters);
    // An empty text means there is no change worth telling, and the line stays as it is.
    if (const QString text = parameterChangeText(before, parameters); !text.isEmpty()) {
        line_->say(text);
    }
}

// Rebuilds the whole table each time. It is called on every position report, so it returns at once
// while the table is hidden.
void MediaPlayerController::updateInfo() {
    if (info_->isHidden() || !session_ || !session_->mediaPlayer()) {
        return;
    }
    QString text =
        "<b>" + screenText("How is this playing?").toHtmlEscaped() + "</b><table cellspacing=4>";
    // Labels and values are escaped because the text is HTML: a "<" in a value would otherwise be
    // read as a tag.
    for (const PlaybackDetail& detail : session_->mediaPlayer()->playbackDetails()) {
        text += "<tr><td>" + screenText(detail.label.c_str()).toHtmlEscaped() + "</td><td>" +
                QString::fromStdString(detail.value).toHtmlEscaped() + "</td></tr>";
    }
    info_->setText(text + "</table>");
    // The size has to follow the new text before the table is placed. It sits 16 pixels from the
    // left and a quarter of the way down, at 90 in a screen 360 high.
    info_->adjustSize();
    info_->move(16, height() / 4);
    info_->raise();
}

// The slider takes the loop's ends as fractions of the duration: a start at 30 seconds in a file
// of 120 gives 0.25. An end that is not set, or a duration that is zero or not known, gives no
// mark. Callers make sure that session_ is set.
void MediaPlayerController::showLoop(const PlaybackParameters& parameters) {
    const double duration = session_->mediaPlayer() ? session_->mediaPlayer()->duration() : 0;
    const auto fraction = [&](std::optional<double> seconds) -> std::optional<double> {
        return seconds && duration > 0 ? std::optional(*seconds / duration) : std::nullopt;
    };
    controlView_->positionSlider()->setLoop(fraction(parameters.loopStart),
                                            fraction(parameters.loopEnd));
}

QWidget* MediaPlayerController::helpOverlay() const {
    return help_;
}

QWidget* MediaPlayerController::pauseIndicator() const {
    return pauseIndicator_;
}

// False without a session or a current item, so callers need not test for those first.
bool MediaPlayerController::isVideo() const {
    const auto file = session_ ? session_->currentItem() : nullptr;
    return file && file->mediaType == MediaTypeVideo;
}

// Puts the image name together from two choices. A song in an 800 by 600 window gives
// "AudioCoverPlaceholderLandscape_iPad"; a stream in a square window gives
// "StreamAudioCoverPlaceholder_iPad", as equal sides do not count as landscape.
QString MediaPlayerController::audioCoverPlaceholder(bool stream, QSize windowSize) {
    const bool landscape = windowSize.width() > windowSize.height();
    QString name = stream ? "StreamAudioCoverPlaceholder" : "AudioCoverPlaceholder";
    return name + (landscape ? "Landscape_iPad" : "_iPad");
}

// Takes the screen back to a neutral state before the new file is known to load. Taps are off so
// that a click cannot hide the controls meanwhile.
void MediaPlayerController::loadingStarted(const MediaFile& file) {
    tapEnabled_ = false;
    showVideoView(false);
    externalScreenView_->hide();
    controlView_->reset(displayTitle(file), file.duration);
    controlView_->setControlsEnabled(false);
    // Has to follow the call above, which disables the controls: the equalizer stays usable during
    // a load.
    controlView_->setEqualizerButtonEnabled(true);
    controlView_->show();
    // The video view is made at the first video and kept for later files, so a player that gets
    // only songs never creates one. It stays hidden until fileLoaded() shows it.
    if (file.mediaType == MediaTypeVideo && !videoView_ && environment_.createVideoView) {
        videoView_ = environment_.createVideoView(this);
        videoView_->setObjectName("videoView");
        videoView_->installEventFilter(this);
        videoView_->setMouseTracking(true);
        videoView_->hide();
        placeVideoView();
    }
    updateCursor();
    updatePauseIndicator();
}

// Fills the overlay from the session's current item and its player, then enables the controls. Any
// type other than video takes the song branch.
void MediaPlayerController::fileLoaded(const MediaFile& loaded, int, double) {
    const auto file = session_->currentItem();
    const auto& player = session_->mediaPlayer();
    controlView_->setMediaType(file->mediaType);
    controlView_->setCurrentMediaFile(file);
    // Sets what later changes are compared with, so values the file starts with are not announced
    // as if a key had changed them.
    toldParameters_ = session_->parameters();
    showLoop(toldParameters_);
    if (file->mediaType != MediaTypeVideo) {
        if (const auto cover = player->coverImage(); cover && !cover->empty()) {
            controlView_->setAudioCoverImage(pixmapOf(*cover));
        } else {
            // A duration of exactly 0 is taken as a stream and picks the stream's placeholder.
            const QString name = audioCoverPlaceholder(file->duration == 0, size());
            controlView_->setAudioCoverImage(
                images::pixmap(name, QSize(512, 512), devicePixelRatioF()));
        }
        const auto lyrics = player->lyrics();
        // A song without lyrics sends an empty string, which replaces the words of the song before
        // it.
        controlView_->setLyrics(lyrics ? QString::fromStdString(*lyrics) : QString());
        controlView_->setTrack(file->albumTrackNumber, file->albumTrackCount);
        controlView_->setAlbum(file->album);
        controlView_->setArtist(file->artist);
        controlView_->setTrackButtonEnabled(player->hasCueSheet());
    } else {
        showVideoView(true);
        // With the video on another screen, this window shows the placeholder instead.
        if (externalWindow_) {
            externalScreenView_->show();
        }
        // Set for videos only. During a song taps and pointer moves do nothing to the overlay, so
        // a click cannot hide the cover and titles.
        tapEnabled_ = true;
        // One audio track leaves nothing to choose, so the button needs two; a single subtitle
        // stream is enough for its button, since subtitles can also be off.
        controlView_->setAudioTrackButtonEnabled(player->audioTrackCount() >= 2);
        controlView_->setTrackButtonEnabled(player->hasChapters());
        controlView_->setSubtitlesButtonEnabled(!player->subtitleStreams().empty());
        controlView_->setFill(file->fill);
    }
    controlView_->startAnimation();
    controlView_->setPosition(player->position(), false);
    controlView_->stopAnimating();
    controlView_->scheduleAutoHideTimer();
    controlView_->setControlsEnabled(true);
    if (player->isPlaying()) {
        controlView_->play();
    }
    updateIdleInhibition();
    updatePauseIndicator();
}

void MediaPlayerController::loadFailed(const MediaFile& file, const std::string& alertText) {
    controlView_->stopAnimating();
    // In the look of every other alert: the title in bold over the words, no icon.
    auto* alert = new QMessageBox(QMessageBox::NoIcon, screenText("Error"),
                                  QStringLiteral("<b>%1</b>").arg(screenText("Error")),
                                  QMessageBox::Ok, this);
    alert->setInformativeText(QString::fromStdString(alertText));
    alert->setObjectName("loadFailedAlert");
    // The alert deletes itself when it closes, so no pointer to it is kept.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setDefaultButton(QMessageBox::Ok);
    fitAlertToText(alert);
    openFocused(alert);
}

// State 0 is playing and 1 is paused; any other value leaves the overlay's button alone. The
// overlay is updated first because updatePauseIndicator() asks it whether it is playing.
void MediaPlayerController::stateChanged(int state) {
    if (state == 0) {
        controlView_->play();
    } else if (state == 1) {
        controlView_->pause();
    }
    updateIdleInhibition();
    updatePauseIndicator();
}

// Shown only for a loaded video that is not playing. While a file loads or the player closes it
// stays hidden, though nothing plays then either.
void MediaPlayerController::updatePauseIndicator() {
    const bool paused = session_ && !session_->isDismissed() && session_->isFileLoaded() &&
                        isVideo() && !controlView_->isPlaying();
    pauseIndicator_->setVisible(paused);
}

void MediaPlayerController::updateIdleInhibition() {
    // A song may let the screen sleep; a video that plays keeps it awake.
    idleInhibitor_.setInhibited(session_ && !session_->isDismissed() && isVideo() &&
                                session_->state() == 0);
}

void MediaPlayerController::positionChanged(double position) {
    controlView_->positionChanged(position, false);
    updateInfo();
}

void MediaPlayerController::updateMediaFile(const std::shared_ptr<MediaFile>& file) {
    emit mediaFileUpdated(file);
}

// Stores whole percents, which present() divides by 100 again: 0.85 is kept as 85. Rounding
// matters, as a plain cast would turn a value just below 85 into 84.
void MediaPlayerController::volumeChanged(float volume) {
    controlView_->setVolume(volume);
    Defaults::setInteger(kVolumePreference, static_cast<int>(std::lround(volume * 100)));
}

// A remote control's choice is shown and kept like one made with the buttons.
void MediaPlayerController::playModeChanged(int repeatMode, bool randomShuffle) {
    controlView_->showRepeatMode(repeatMode, randomShuffle);
    Defaults::setInteger(kRepeatModePreference, repeatMode);
    Defaults::setBoolean(kRandomShufflePreference, randomShuffle);
}

// Rounds first and clamps second: 0.50 plus a step of 0.05 gives 0.55, and 0.03 minus a step gives
// -0.02, which becomes 0. The slider and the preference follow in volumeChanged().
void MediaPlayerController::changeVolume(float delta) {
    if (session_) {
        // On whole percents, as the slider shows them: steps never drift.
        const float next = std::round((session_->volume() + delta) * 100.0f) / 100.0f;
        session_->setVolume(std::clamp(next, 0.0f, PlayerSession::kLoudest));
    }
}

// Remembers the volume on the way to 0 and restores it on the next call: 0.7, then 0, then 0.7. If
// the volume is 0 and none was remembered, as after a start at 0, it goes to full volume, 1.0.
void MediaPlayerController::toggleMute() {
    if (!session_) {
        return;
    }
    if (session_->volume() > 0) {
        volumeBeforeMute_ = session_->volume();
        session_->setVolume(0);
    } else {
        session_->setVolume(volumeBeforeMute_ > 0 ? volumeBeforeMute_ : 1.0f);
    }
}

// Called by the session as it closes. Stops what could outlast the screen: the hide timer, the
// hold on the screen's sleep, the external window and an open list. The signal waits for the event
// loop, so a slot that deletes this screen does not run inside the session's own call. With this
// as the timer's context, nothing is emitted if the screen is gone by then.
void MediaPlayerController::dismiss() {
    controlView_->invalidateAutoHideTimer();
    pauseIndicator_->hide();
    idleInhibitor_.setInhibited(false);
    disconnectExternalScreen();
    if (list_) {
        list_->reject();
    }
    // After the session has finished telling its listeners. The previews under way are not
    // waited for: they are stored when they come.
    QTimer::singleShot(0, this, [this] { emit dismissed(); });
}

// The overlay's requests.

void MediaPlayerController::play() {
    // Needs the session that present() makes, as do the other plain requests here. The overlay's
    // button is not switched at this point but in stateChanged(), when the session reports the new
    // state.
    session_->play();
}

void MediaPlayerController::pause() {
    session_->pause();
}

void MediaPlayerController::nextTrack() {
    session_->nextTrack();
}

void MediaPlayerController::prevTrack() {
    session_->prevTrack();
}

void MediaPlayerController::back() {
    // The back button, a key and the closing of a window can all lead here; the test lets only the
    // first one dismiss the session.
    if (session_ && !session_->isDismissed()) {
        session_->dismiss(true);
    }
}

void MediaPlayerController::setPosition(double position) {
    session_->setPosition(position);
}

void MediaPlayerController::setVolume(float volume) {
    if (session_) {
        session_->setVolume(volume);
    }
}

void MediaPlayerController::setRepeatMode(int repeatMode) {
    session_->setRepeatMode(repeatMode);
    // The order follows the mode numbers 0, 1 and 2. The macro only marks the words for
    // translation; screenText() looks them up when they are shown.
    const char* const said[] = {QT_TRANSLATE_NOOP("Lorvane", "Repeat off"),
                                QT_TRANSLATE_NOOP("Lorvane", "Repeat all"),
                                QT_TRANSLATE_NOOP("Lorvane", "Repeat one")};
    // The clamp keeps the index inside the table: a mode of 5 would say "Repeat one".
    line_->say(screenText(said[std::clamp(repeatMode, 0, 2)]));
}

void MediaPlayerController::setRandomShuffle(bool randomShuffle) {
    session_->setRandomShuffle(randomShuffle);
    line_->say(screenText(randomShuffle ? "Shuffle on" : "Shuffle off"));
}

// The header names the CUE track that plays, as it names a file.
void MediaPlayerController::cueTrackChanged(const MediaFile& nowPlaying, int track) {
    controlView_->titleLabel()->setText(displayTitle(nowPlaying));
    controlView_->setTrack(nowPlaying.albumTrackNumber, nowPlaying.albumTrackCount);
    controlView_->setAlbum(nowPlaying.album);
    controlView_->setArtist(nowPlaying.artist);
    controlView_->setCurrentCueTrack(track);
}

// A track lasts until the next one starts, and the last until the album ends: starts at 0, 180 and
// 400 in an album of 600 seconds give 180, 220 and 200. Without a CUE album the list is empty.
std::vector<std::pair<QString, double>> MediaPlayerController::playListCueRows() {
    std::vector<std::pair<QString, double>> rows;
    if (!session_ || !session_->cueAlbum()) {
        return rows;
    }
    const CueAlbum& album = *session_->cueAlbum();
    const auto& tracks = album.tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const double end = i + 1 < tracks.size() ? tracks[i + 1].position : album.duration();
        const MediaFile named = album.describe(*session_->currentItem(), static_cast<int>(i));
        // If the album's duration is smaller than the last start, for instance 0, the length is
        // shown as 0 and not as a negative time.
        rows.emplace_back(displayTitle(named), std::max(0.0, end - tracks[i].position));
    }
    return rows;
}

// Without a session the answer is -1, which is no valid track index.
int MediaPlayerController::currentCueTrack() {
    return session_ ? session_->cueTrack() : -1;
}

void MediaPlayerController::selectCueTrack(int track) {
    if (session_) {
        session_->selectCueTrack(track);
    }
}

std::vector<std::shared_ptr<MediaFile>> MediaPlayerController::trackList() {
    return session_ ? session_->playlist()->trackList() : std::vector<std::shared_ptr<MediaFile>>{};
}

std::shared_ptr<MediaFile> MediaPlayerController::currentTrackListItem() {
    return session_ ? session_->currentItem() : nullptr;
}

void MediaPlayerController::selectTrack(const std::shared_ptr<MediaFile>& file) {
    session_->selectTrack(file);
}

void MediaPlayerController::updateEqualizerGains() {
    if (session_) {
        session_->updateEqualizerGains();
    }
}

void MediaPlayerController::rewind() {
    session_->rewind();
}

void MediaPlayerController::forward() {
    session_->forward();
}

void MediaPlayerController::setFill(bool fill) {
    session_->setFill(fill);
}

}  // namespace lorvane
