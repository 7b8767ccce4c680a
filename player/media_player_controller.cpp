/*
 * Is the player's screen: it joins a PlayerSession, which does the playing, to the overlay of
 * controls, the video view and the window around them. Requests from the overlay, keys and mouse
 * go to the session, and the session reports back through methods such as loadingStarted(),
 * fileLoaded() and stateChanged(), which bring the overlay up to date. present() creates the
 * session and has to come before playback requests. Leaving goes through back() to the session,
 * and dismiss() then puts the screen away. A video can move to a second screen and back while the
 * session goes on.
 */
#include "player/media_player_controller.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/alert_width.h"
#include "platform/defaults.h"
#include "platform/images.h"
#include "platform/notification_center.h"
#include "platform/preference_keys.h"
#include "platform/theme.h"
#include "player/display_title.h"
#include "player/equalizer_view.h"
#include "player/mpris_service.h"
#include "player/pause_indicator.h"
#include "player/screen_text.h"
#include "player/selection_list.h"

namespace lorvane {

namespace {

// In pixels, along the horizontal; a release has to be farther away than this to count as a swipe.
constexpr int kSwipeDistance = 50;

// Turns RGBA pixels into a pixmap. Rows are taken as packed, 4 bytes a pixel, so a width of 512
// means 2048 bytes a row, and the buffer has to hold height times that.
QPixmap pixmapOf(const Image& image) {
    const QImage picture(image.rgba.data(), image.width, image.height, image.width * 4,
                         QImage::Format_RGBA8888);
    // The QImage above just borrows the caller's buffer; the copy owns its pixels and does not
    // depend on how long that buffer lives.
    return QPixmap::fromImage(picture.copy());
}

// Marked for translation here and translated where screenText() is called. The table is written by
// hand, so a key changed in keyPressEvent() has to be changed here too.
const char* const kHelpText =
    QT_TRANSLATE_NOOP("Lorvane",
                      "<table cellspacing=6>"
                      "<tr><td><b>Space</b></td><td>Play or pause</td></tr>"
                      "<tr><td><b>Left / Right</b></td><td>10 seconds back / on</td></tr>"
                      "<tr><td><b>Up / Down</b></td><td>Volume up / down</td></tr>"
                      "<tr><td><b>M</b></td><td>Mute or sound again</td></tr>"
                      "<tr><td><b>Page Up / Page Down</b></td><td>Previous / next</td></tr>"
                      "<tr><td><b>F</b></td><td>Fill or fit the video</td></tr>"
                      "<tr><td><b>F11</b></td><td>Full screen</td></tr>"
                      "<tr><td><b>A</b></td><td>Audio track</td></tr>"
                      "<tr><td><b>S</b></td><td>Subtitles</td></tr>"
                      "<tr><td><b>C</b></td><td>Chapters or CUE tracks</td></tr>"
                      "<tr><td><b>E</b></td><td>Equalizer</td></tr>"
                      "<tr><td><b>L</b></td><td>Playlist</td></tr>"
                      "<tr><td><b>R / Z</b></td><td>Repeat / shuffle</td></tr>"
                      "<tr><td><b>Tab / Return</b></td><td>Move through the controls / press "
                      "one</td></tr>"
                      "<tr><td><b>Escape</b></td><td>Back</td></tr>"
                      "<tr><td><b>?</b></td><td>This help</td></tr>"
                      "</table>");

}  // namespace

// Builds the parts of the screen around an overlay that has this object as its delegate. There is
// no session until present(), so handlers that can run before then have to check session_.
MediaPlayerController::MediaPlayerController(Environment environment, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      controlView_(new MediaPlayerControlView(this, this)),
      externalScreenView_(new QWidget(this)),
      help_(new QLabel(this)),
      pauseIndicator_(new PauseIndicator(this)),
      idleInhibitor_(screenText("Playing a video")) {
    setObjectName("mediaPlayerController");
    setAccessibleName(screenText("Player"));
    // The screen itself has to be able to hold the focus, as it handles the keys when no control
    // has it.
    setFocusPolicy(Qt::StrongFocus);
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
    help_->setText(screenText(kHelpText));
    help_->setAutoFillBackground(true);
    help_->setMargin(16);
    QPalette helpColours = help_->palette();
    helpColours.setColor(QPalette::Window, theme::kSurface);
    help_->setPalette(helpColours);
    help_->hide();

    pauseIndicator_->hide();
    // The overlay's Show and Hide events are what keep cursor, subtitles and focus in step with
    // it; see eventFilter().
    controlView_->installEventFilter(this);
    // Moving the pointer over the picture shows the controls.
    setMouseTracking(true);
    controlView_->setMouseTracking(true);
    controlView_->playerView()->setMouseTracking(true);
    for (QWidget* control : controlView_->keyboardControls()) {
        // Lets eventFilter() see a key before the focused control does, so that Space or an arrow
        // means the same there as on the screen.
        control->installEventFilter(this);
    }
    tapTimer_.setSingleShot(true);
    // A single tap waits for as long as a second click could still make it a double one.
    tapTimer_.setInterval(QApplication::doubleClickInterval());
    connect(&tapTimer_, &QTimer::timeout, this, [this] { handleTap(); });

    // The callback captures this object, so the handle is kept and the destructor takes the
    // observer out again.
    headsetObserver_ =
        NotificationCenter::defaultCenter().addObserver(kHeadSetUnpluggedNotification, [this] {
            if (session_ && session_->isFileLoaded()) {
                pause();
            }
        });
    // A screen attached later takes the video; one that was there at the start does not.
    connect(qApp, &QGuiApplication::screenAdded, this,
            [this](QScreen* screen) { connectExternalScreen(screen); });
    // Screens other than the one showing the video may come and go without effect.
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        if (screen == externalScreen_) {
            disconnectExternalScreen();
        }
    });
}

// The order matters. Observers and filters that point here go first, then the remote control,
// which was built on a reference to the session, and then the session itself, after it has been
// told to stop reporting to this object.
MediaPlayerController::~MediaPlayerController() {
    NotificationCenter::defaultCenter().removeObserver(headsetObserver_);
    if (window() && window() != this) {
        window()->removeEventFilter(this);
    }
    remoteControl_.reset();
    if (session_) {
        session_->removeListener(this);
    }
    session_.reset();
    // This window has no parent, so no other widget deletes it.
    delete externalWindow_;
}

void MediaPlayerController::present(const std::vector<std::shared_ptr<MediaFile>>& files,
                                    const std::shared_ptr<MediaFile>& current, int repeatMode,
                                    bool randomShuffle) {
    present(std::make_shared<PlayList>(files, current, repeatMode, randomShuffle, true));
}

// Creates the session for a playlist and starts it. Filter, focus, volume and overlay are set up
// in between, so that the first report of the session finds the screen ready.
void MediaPlayerController::present(std::shared_ptr<PlayList> playlist,
                                    const std::function<void(PlayerSession&)>& prepare) {
    session_ = std::make_unique<PlayerSession>(std::move(playlist), environment_.backends,
                                               environment_.database, this);
    if (prepare) {
        // Runs before playback starts, so a caller can still adjust the session.
        prepare(*session_);
    }
    if (environment_.remoteControl) {
        remoteControl_ = std::make_unique<MprisService>(*session_);
        remoteControl_->publish();
    }
    // Repeat and shuffle are the list's: the overlay shows what it plays.
    controlView_->showRepeatMode(session_->playlist()->repeatMode(),
                                 session_->playlist()->randomShuffle());
    // Minimising and closing are events of the top-level window, not of this widget. The window is
    // looked up once, here, so the screen should already be in the window it will stay in.
    window()->installEventFilter(this);
    setFocus();
    // The volume the user left, for every file and every run.
    const float volume = std::clamp(Defaults::integer(kVolumePreference, 100), 0, 100) / 100.0f;
    // The preference holds whole percents: 35 gives 0.35, and a stored 250 is cut to 1.
    session_->setVolume(volume);
    // The overlay's setter does not echo the value, so session and slider are each told once.
    controlView_->setVolume(volume);
    controlView_->reloadPlayList();
    // Comes last because what it sets off ends in loadingStarted() and fileLoaded(), which use the
    // session and the overlay.
    session_->start();
}

QWidget* MediaPlayerController::helpOverlay() const {
    return help_;
}

QWidget* MediaPlayerController::pauseIndicator() const {
    return pauseIndicator_;
}

// Says no when there is no session or no current item, so callers can ask without checking first.
bool MediaPlayerController::isVideo() const {
    const auto file = session_ ? session_->currentItem() : nullptr;
    return file && file->mediaType == MediaTypeVideo;
}

// Builds the image name from the kind of source and the shape of the window. A stream in a window
// of 800 by 600 gives "StreamAudioCoverPlaceholderLandscape_iPad"; a square window counts as
// portrait.
QString MediaPlayerController::audioCoverPlaceholder(bool stream, QSize windowSize) {
    const bool landscape = windowSize.width() > windowSize.height();
    QString name = stream ? "StreamAudioCoverPlaceholder" : "AudioCoverPlaceholder";
    return name + (landscape ? "Landscape_iPad" : "_iPad");
}

// Puts the screen into its waiting state until fileLoaded() or loadFailed(). Taps are off and the
// video view is hidden, so neither the last picture nor a stray click shows through.
void MediaPlayerController::loadingStarted(const MediaFile& file) {
    tapEnabled_ = false;
    showVideoView(false);
    externalScreenView_->hide();
    controlView_->reset(displayTitle(file), file.duration);
    // This also switches off the track, audio and subtitle buttons, which fileLoaded() enables
    // again according to the file.
    controlView_->setControlsEnabled(false);
    // Items of the device's library play through the system player, which has no equalizer.
    controlView_->setEqualizerButtonEnabled(file.filename.rfind("ipod-library://", 0) != 0);
    controlView_->show();
    // The video view is made when the first video comes and kept for later ones, so a session of
    // songs does without it.
    if (file.mediaType == MediaTypeVideo && !videoView_ && environment_.createVideoView) {
        videoView_ = environment_.createVideoView(this);
        videoView_->setObjectName("videoView");
        videoView_->installEventFilter(this);
        videoView_->setMouseTracking(true);
        videoView_->hide();
        // A new child is stacked on top of its siblings; this puts it underneath the overlay and
        // gives it its size.
        placeVideoView();
    }
    updateCursor();
    updatePauseIndicator();
}

// Fills the overlay with what the opened file offers. Audio gets cover, lyrics and tags; video
// gets its picture and the buttons for tracks, chapters and subtitles. What both need comes after
// the branch.
void MediaPlayerController::fileLoaded(const MediaFile& loaded, int, double) {
    const auto file = session_->currentItem();
    const auto& player = session_->mediaPlayer();
    // Has to come before cover and lyrics are set, because the overlay clears the one and hides
    // the other when it is told the type.
    controlView_->setMediaType(file->mediaType);
    controlView_->setCurrentMediaFile(file);
    if (file->mediaType != MediaTypeVideo) {
        if (const auto cover = player->coverImage(); cover && !cover->empty()) {
            controlView_->setAudioCoverImage(pixmapOf(*cover));
        } else {
            // A duration of 0 is taken for a stream here, just as the overlay then hides its time
            // display.
            const QString name = audioCoverPlaceholder(file->duration == 0, size());
            controlView_->setAudioCoverImage(
                images::pixmap(name, QSize(512, 512), devicePixelRatioF()));
        }
        const auto lyrics = player->lyrics();
        controlView_->setLyrics(lyrics ? QString::fromStdString(*lyrics) : QString());
        controlView_->setTrack(file->albumTrackNumber, file->albumTrackCount);
        controlView_->setAlbum(file->album);
        controlView_->setArtist(file->artist);
        // For audio this button opens the CUE sheet, so it is of use when there is one.
        controlView_->setTrackButtonEnabled(player->hasCueSheet());
    } else {
        showVideoView(true);
        if (externalWindow_) {
            // The picture is already on the other screen, so this window shows the placeholder
            // instead.
            externalScreenView_->show();
        }
        tapEnabled_ = true;
        // With fewer than two tracks there is nothing to choose.
        controlView_->setAudioTrackButtonEnabled(player->audioTrackCount() >= 2);
        controlView_->setTrackButtonEnabled(player->hasChapters());
        controlView_->setSubtitlesButtonEnabled(!player->subtitleStreams().empty());
        // Shows the setting kept with the file; no request goes to the session.
        controlView_->setFullscreen(file->fullscreen);
    }
    controlView_->startAnimation();
    controlView_->setPosition(player->position(), false);
    controlView_->stopAnimating();
    controlView_->scheduleAutoHideTimer();
    // Enabling here leaves the list buttons as they were set above, since the overlay switches
    // those just off.
    controlView_->setControlsEnabled(true);
    // reset() left the overlay showing a stopped player, so a file that is already playing has to
    // be reported.
    if (player->isPlaying()) {
        controlView_->play();
    }
    updateIdleInhibition();
    updatePauseIndicator();
}

// Ends the waiting state with an alert. The alert is opened without blocking, so the session gets
// control back while it is on screen, and it deletes itself when closed.
void MediaPlayerController::loadFailed(const MediaFile& file, const std::string& alertText) {
    controlView_->stopAnimating();
    auto* alert = new QMessageBox(QMessageBox::Warning, screenText("Error"),
                                  QString::fromStdString(alertText), QMessageBox::Ok, this);
    alert->setObjectName("loadFailedAlert");
    alert->setAttribute(Qt::WA_DeleteOnClose);
    fitAlertToTitle(alert);
    alert->open();
}

void MediaPlayerController::stateChanged(int state) {
    // State 0 is playing and 1 is paused. Any other value leaves the button alone but still
    // refreshes what follows.
    if (state == 0) {
        controlView_->play();
    } else if (state == 1) {
        controlView_->pause();
    }
    // These come after the overlay is updated, because the pause indicator reads the overlay's
    // state.
    updateIdleInhibition();
    updatePauseIndicator();
}

// Shows the indicator for a loaded video that is paused. It asks the overlay and not the session:
// while the position slider is held the engine pauses but the overlay still counts as playing, so
// the indicator does not flash up during a drag.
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
}

void MediaPlayerController::updateMediaFile(const std::shared_ptr<MediaFile>& file) {
    emit mediaFileUpdated(file);
}

// The slider and the volume keys both go through the session, so storing the volume where the
// session reports it covers both. It is kept in whole percents: 0.35 is stored as 35.
void MediaPlayerController::volumeChanged(float volume) {
    controlView_->setVolume(volume);
    Defaults::setInteger(kVolumePreference, static_cast<int>(std::lround(volume * 100)));
}

void MediaPlayerController::changeVolume(float delta) {
    if (session_) {
        // On whole percents, as the slider shows them: steps never drift.
        const float next = std::round((session_->volume() + delta) * 100.0f) / 100.0f;
        session_->setVolume(std::clamp(next, 0.0f, 1.0f));
    }
}

// A volume of 0 is what counts as muted; there is no separate flag. The old volume comes back on
// the second press, and when none is remembered the sound returns at full.
void MediaPlayerController::toggleMute() {
    if (!session_) {
        return;
    }
    if (session_->volume() > 0) {
        // Has to be read before the next line sets the volume to 0.
        volumeBeforeMute_ = session_->volume();
        session_->setVolume(0);
    } else {
        session_->setVolume(volumeBeforeMute_ > 0 ? volumeBeforeMute_ : 1.0f);
    }
}

// Puts the screen to rest when playback is over for good: no timer, no indicator, the computer
// free to sleep, and the video view back in this window.
void MediaPlayerController::dismiss() {
    controlView_->invalidateAutoHideTimer();
    pauseIndicator_->hide();
    idleInhibitor_.setInhibited(false);
    disconnectExternalScreen();
    if (list_) {
        // Closing the list runs the finished handler from presentList(), which does not resume
        // playback once the session is dismissed.
        list_->reject();
    }
    // After the session has finished telling its listeners. The previews under way are not
    // waited for: they are stored when they come.
    QTimer::singleShot(0, this, [this] { emit dismissed(); });
}

// The overlay's requests.

void MediaPlayerController::play() {
    // The overlay is not touched by these requests; it follows when the session reports the
    // outcome through stateChanged().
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
    // Leaving can be asked for more than once, as by a key and then by the closing window; after
    // the first time it does nothing.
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
}

void MediaPlayerController::setRandomShuffle(bool randomShuffle) {
    session_->setRandomShuffle(randomShuffle);
}

std::vector<std::shared_ptr<MediaFile>> MediaPlayerController::trackList() {
    // An empty list without a session lets the overlay reload its playlist at any time.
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

void MediaPlayerController::setFullscreen(bool fullscreen) {
    session_->setFullscreen(fullscreen);
}

// The lists.

void MediaPlayerController::presentList(SelectionList* list, bool pauseWhileOpen) {
    // Remembered so that dismiss() can close a list that is still open.
    list_ = list;
    playAfterList_ = false;
    if (pauseWhileOpen) {
        const auto& player = session_->mediaPlayer();
        // Notes whether the player was running before it is paused, so that closing the list does
        // not start a file the user had paused.
        playAfterList_ = player && player->isPlaying();
        if (playAfterList_) {
            pause();
        }
    }
    list->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes after a choice as well as after a cancel, so both resume playback, restart
    // the countdown stopped for the list and give the keys back to the screen.
    connect(list, &QDialog::finished, this, [this, pauseWhileOpen] {
        if (pauseWhileOpen && playAfterList_ && session_ && !session_->isDismissed()) {
            play();
        }
        playAfterList_ = false;
        controlView_->scheduleAutoHideTimer();
        setFocus();
    });
    list->open();
}

// Offers the audio tracks in the player's order, so the row chosen is the track number itself.
void MediaPlayerController::changeAudioTrack() {
    const auto& player = session_->mediaPlayer();
    if (!player) {
        return;
    }
    auto* list = new SelectionList(
        screenText("Select Track"),
        audioTrackRows(player->audioTrackCount(), player->audioTrackDescriptions()),
        static_cast<int>(player->currentAudioTrack()), screenText("Cancel"), this);
    list->onSelect = [this](int row) {
        session_->setCurrentAudioTrack(static_cast<unsigned>(row));
    };
    presentList(list, true);
}

void MediaPlayerController::selectSubtitles() {
    const auto& player = session_->mediaPlayer();
    if (!player) {
        return;
    }
    // Rows are shifted by one against the streams: row 0 stands for stream -1 and row 3 for stream
    // 2. The current row is found by adding one, and the choice goes back by taking one away.
    auto* list = new SelectionList(
        screenText("Select Subtitles"),
        subtitleRows(player->subtitleStreams(), player->subtitleStreamDescriptions()),
        player->currentSubtitleStream() + 1, screenText("Cancel"), this);
    list->onSelect = [this](int row) { session_->setCurrentSubtitleStream(row - 1); };
    presentList(list, true);
}

void MediaPlayerController::changeTrack() {
    const auto& player = session_->mediaPlayer();
    if (!player) {
        return;
    }
    // Chapters and CUE tracks start at a time in seconds while the session seeks by fraction, so
    // the duration converts both ways.
    const double duration = player->duration();
    SelectionList* list = nullptr;
    if (isVideo()) {
        const auto chapters = player->chapters();
        list = new SelectionList(screenText("Select Chapter"), chapterRows(chapters),
                                 playingRow(chapters, player->position() * duration),
                                 screenText("Cancel"), this);
        // The chapters are captured by value, as the list stays open after this method has
        // returned.
        list->onSelect = [this, chapters, duration](int row) {
            // A chapter at 300 seconds in a film of 1200 seeks to 0.25. With a duration of 0 there
            // is no fraction to work out, so the choice has no effect.
            if (duration > 0) {
                session_->setPosition(chapters[static_cast<std::size_t>(row)].start / duration);
            }
        };
    } else {
        const auto tracks = player->cueSheet();
        list = new SelectionList(screenText("Select Track"), cueTrackRows(tracks),
                                 playingRow(tracks, player->position() * duration),
                                 screenText("Close"), this);
        // The same conversion as for chapters, with the start taken from the CUE track.
        list->onSelect = [this, tracks, duration](int row) {
            if (duration > 0) {
                session_->setPosition(tracks[static_cast<std::size_t>(row)].position / duration);
            }
        };
    }
    presentList(list, true);
}

// Lists the presets with the one that matches the present gains marked. The sorted copy goes into
// the handler as well, so a row number means the same preset there as on screen.
void MediaPlayerController::showEqualizerPresets() {
    const auto presets = sortedPresets();
    std::vector<SelectionRow> rows;
    for (const auto& preset : presets) {
        rows.push_back({presetTitle(preset), {}});
    }
    const int active = matchingPreset(presets, controlView_->equalizerView()->gains());
    auto* list = new SelectionList(screenText("Presets"), rows, active, screenText("Cancel"), this);
    list->setObjectName("equalizerPresets");
    list->onSelect = [this, presets](int row) {
        const auto& gains = presets[static_cast<std::size_t>(row)].gains;
        // The preset goes to the equalizer view in the overlay and not directly to the session.
        controlView_->updateEqualizerGains(std::vector<float>(gains.begin(), gains.end()));
    };
    // Playback goes on behind this list, unlike the others, so there is nothing to resume
    // afterwards.
    presentList(list, false);
}

// The video view and the external screen.

void MediaPlayerController::showVideoView(bool shown) {
    if (videoView_) {
        videoView_->setVisible(shown);
    }
}

// Lays the parts over one another and is run again whenever size or parents change. From bottom to
// top: video, placeholder for the external screen, pause indicator, controls, help. The calls
// depend on their order, as stackUnder() places a widget relative to where the controls are at
// that moment.
void MediaPlayerController::placeVideoView() {
    externalScreenView_->setGeometry(rect());
    // On the external screen the view belongs to a layout of that window and is left alone.
    if (videoView_ && videoView_->parentWidget() == this) {
        videoView_->setGeometry(rect());
        videoView_->lower();
    }
    externalScreenView_->stackUnder(controlView_);
    controlView_->setGeometry(rect());
    controlView_->raise();
    pauseIndicator_->move((width() - pauseIndicator_->width()) / 2,
                          (height() - pauseIndicator_->height()) / 2);
    pauseIndicator_->stackUnder(controlView_);
    // The label takes the size of its text first, as the centring below is worked out from that
    // size.
    help_->adjustSize();
    help_->move((width() - help_->width()) / 2, (height() - help_->height()) / 2);
    help_->raise();
    placeSubtitles();
    if (session_) {
        // While the picture is on the external screen, the player keeps the size that
        // connectExternalScreen() gave it.
        if (const auto& player = session_->mediaPlayer(); player && !externalWindow_) {
            player->updateScreenSize(width(), height());
        }
    }
}

void MediaPlayerController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeVideoView();
}

// Moves the playing video to another screen and leaves the placeholder here. It does nothing
// without a video and its view, or when a screen is already in use.
void MediaPlayerController::connectExternalScreen(QScreen* screen) {
    if (!screen || externalWindow_ || !isVideo() || !videoView_) {
        return;
    }
    externalScreen_ = screen;
    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setObjectName("externalScreenWindow");
    // The video view lives in this window, so closing the window must not free it;
    // disconnectExternalScreen() takes the view out first and then deletes the window.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    window->setGeometry(screen->geometry());
    externalWindow_ = window;
    externalScreenView_->show();
    // Moving the view gives it a new GL context; the render uploads its picture again.
    videoView_->setParent(window);
    layout->addWidget(videoView_);
    // setParent() hides a widget, so the view has to be shown again after the move.
    videoView_->show();
    if (const auto& player = session_->mediaPlayer()) {
        player->updateScreenSize(screen->geometry().width(), screen->geometry().height());
    }
    // The native window exists once the widget is shown, and it is needed to choose the screen
    // before going to full screen.
    window->show();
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
    // The view must leave the window before that is deleted, or it would be deleted along with it
    // as a child.
    if (videoView_) {
        videoView_->setParent(this);
        videoView_->show();
    }
    delete externalWindow_;
    externalScreen_ = nullptr;
    // The view is a child of this screen again and needs its place below the controls and its size
    // back.
    placeVideoView();
}

// Taps, swipes and the cursor.

void MediaPlayerController::handleTap() {
    // Taps count once a video has loaded; for audio the controls stay on screen.
    if (!tapEnabled_) {
        return;
    }
    // Hidden controls fade in and shown ones fade out.
    controlView_->fade(controlView_->isHidden());
}

// Switches a loaded video between filling and fitting, starting from the setting of the file.
void MediaPlayerController::handleDoubleTap() {
    const auto file = session_ ? session_->currentItem() : nullptr;
    if (!file || !isVideo() || !session_->isFileLoaded()) {
        return;
    }
    const bool fill = !file->fullscreen;
    // The overlay's setter just changes the button, so the request to the session follows
    // separately.
    controlView_->setFullscreen(fill);
    setFullscreen(fill);
}

void MediaPlayerController::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        // The release is measured against this point to tell a swipe from a tap.
        pressPosition_ = event->position().toPoint();
    }
    event->accept();
}

void MediaPlayerController::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        return;
    }
    pressed_ = false;
    const int dx = event->position().toPoint().x() - pressPosition_.x();
    // A press at x 400 released at 340 gives -60, a swipe to the left, which rewinds; one of 40
    // pixels is a tap. Movement up or down is not looked at.
    if (std::abs(dx) > kSwipeDistance && session_ && session_->isFileLoaded()) {
        tapTimer_.stop();
        dx < 0 ? rewind() : forward();
        return;
    }
    if (tapEnabled_) {
        // The tap takes effect when the timer runs out, unless a double click stops it before
        // that.
        tapTimer_.start();
    }
}

// Qt sends press, release, double click and release. The first release has started the tap timer,
// which is stopped here, and clearing pressed_ makes the last release pass without starting it
// again.
void MediaPlayerController::mouseDoubleClickEvent(QMouseEvent* event) {
    tapTimer_.stop();
    pressed_ = false;
    handleDoubleTap();
    event->accept();
}

// Keeps the bottom margin of the video view's layout in step with the controls: the height of the
// bottom bar while they show over this window, and 0 when they are hidden or the picture is on
// another screen.
void MediaPlayerController::placeSubtitles() {
    if (!videoView_ || !videoView_->layout()) {
        return;
    }
    // Over the picture in this window, the subtitles clear the bottom bar while it shows.
    const bool underBar = videoView_->parentWidget() == this && !controlView_->isHidden();
    videoView_->layout()->setContentsMargins(0, 0, 0,
                                             underBar ? controlView_->bottomBar()->height() : 0);
    // Applies the margin now instead of at the next layout pass.
    videoView_->layout()->activate();
}

void MediaPlayerController::mouseMoveEvent(QMouseEvent* event) {
    // tapEnabled_ is set for a loaded video, so moving the pointer does not interfere while a file
    // loads.
    if (tapEnabled_) {
        controlView_->reveal();
    }
    QWidget::mouseMoveEvent(event);
}

void MediaPlayerController::updateCursor() {
    // Over a video, the cursor goes with the controls.
    const bool hide = isVideo() && controlView_->isHidden();
    setCursor(hide ? Qt::BlankCursor : Qt::ArrowCursor);
    if (videoView_) {
        // The view may sit in the external window, where it would not inherit the cursor of this
        // screen.
        videoView_->setCursor(hide ? Qt::BlankCursor : Qt::ArrowCursor);
    }
}

// Watches three sources: the overlay for appearing and going, its controls for keys and focus, and
// the top-level window for minimising and closing. Just the key presses on a control can be held
// back; other events go on to their target.
bool MediaPlayerController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == controlView_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        updateCursor();
        placeSubtitles();
        // The focus is not taken when the overlay is hidden because the whole screen is.
        if (event->type() == QEvent::Hide && isVisible()) {
            setFocus();  // the keys come back to the screen with the controls gone
        }
    } else if (event->type() == QEvent::KeyPress &&
               controlView_->isAncestorOf(qobject_cast<QWidget*>(watched))) {
        return controlKeyPressed(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::FocusIn &&
               controlView_->isAncestorOf(qobject_cast<QWidget*>(watched))) {
        // A control reached by keyboard has to be seen, so the focus brings the overlay back and
        // restarts the countdown.
        controlView_->reveal();
    } else if (watched == window() && watched != this &&
               event->type() == QEvent::WindowStateChange) {
        // Minimised is the desktop's background: a video pauses, a song plays on.
        if (window()->isMinimized() && isVideo() && session_ && session_->state() == 0) {
            pause();
        }
    } else if (watched == window() && watched != this && event->type() == QEvent::Close) {
        // Covers the case where the player sits inside another window; when it is itself the
        // window, closeEvent() does the same.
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

// Keys.

bool MediaPlayerController::controlKeyPressed(QWidget* control, QKeyEvent* event) {
    // Decides whether the focused control or the screen gets a key. Returning true keeps the key
    // from the control.
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The controls are shown and the key goes on, since Qt itself moves the focus.
            controlView_->reveal();
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Buttons are pressed by Return as well. The volume slider is no button, so there the
            // key falls through to the screen.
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
    // Counts as handled whatever the screen did with it, or else an arrow key would seek and also
    // move the focused slider.
    return true;
}

// Lets a key do exactly what a click on the button does. It refuses disabled buttons and those in
// a hidden bar or pane, so the equalizer key does nothing during a video. Visibility is judged
// relative to the overlay, so keys still work while the overlay itself is faded out.
bool MediaPlayerController::pressButton(const char* objectName) {
    auto* button = controlView_->findChild<QToolButton*>(objectName);
    if (!button || !button->isEnabled() || !button->isVisibleTo(controlView_)) {
        return false;
    }
    button->click();
    return true;
}

void MediaPlayerController::toggleHelp() {
    help_->setVisible(help_->isHidden());
    // Centres the help and raises it over the controls, as the window may have changed since it
    // was last open.
    placeVideoView();
}

// Keys that have a button go through pressButton() and its checks; seeking, volume and mute have
// none and are guarded by loaded instead. Those also reveal the controls, so that the user sees
// the new position or volume.
void MediaPlayerController::keyPressEvent(QKeyEvent* event) {
    const bool loaded = session_ && session_->isFileLoaded();
    switch (event->key()) {
        case Qt::Key_Space:
            pressButton("playPauseButton");
            break;
        case Qt::Key_Left:
            if (loaded) {
                rewind();
                controlView_->reveal();
            }
            break;
        case Qt::Key_Right:
            if (loaded) {
                forward();
                controlView_->reveal();
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (loaded) {
                changeVolume(event->key() == Qt::Key_Up ? kVolumeStep : -kVolumeStep);
                controlView_->reveal();
            }
            break;
        case Qt::Key_M:
            if (loaded) {
                toggleMute();
                controlView_->reveal();
            }
            break;
        case Qt::Key_PageUp:
            pressButton("prevTrackButton");
            break;
        case Qt::Key_PageDown:
            pressButton("nextTrackButton");
            break;
        case Qt::Key_F:
            pressButton("fullscreenButton");
            break;
        case Qt::Key_F11:
            // The exclusive or flips just the full-screen bit, so a maximised window is still
            // maximised when it comes back.
            window()->setWindowState(window()->windowState() ^ Qt::WindowFullScreen);
            break;
        case Qt::Key_Escape:
            // With the help open, Escape closes that first; a second press leaves the player.
            if (!help_->isHidden()) {
                toggleHelp();
            } else {
                pressButton("backButton");
            }
            break;
        case Qt::Key_A:
            pressButton("audioTrackButton");
            break;
        case Qt::Key_S:
            pressButton("subtitlesButton");
            break;
        case Qt::Key_C:
            pressButton("selectTrackButton");
            break;
        case Qt::Key_E:
            pressButton("equalizerButton");
            break;
        case Qt::Key_L:
            pressButton("trackListButton");
            break;
        case Qt::Key_R:
            pressButton("repeatButton");
            break;
        case Qt::Key_Z:
            pressButton("randomButton");
            break;
        case Qt::Key_Question:
            toggleHelp();
            break;
        default:
            // Unknown keys take Qt's usual way to the parent, and returning here keeps the
            // accept() below from swallowing them.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

}  // namespace lorvane
