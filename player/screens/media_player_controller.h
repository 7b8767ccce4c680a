#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/idle_inhibitor.h"
#include "platform/preference_keys.h"
#include "player/player_session.h"
#include "player/screens/media_player_control_view.h"
#include "player/screens/selection_list.h"

class QLabel;
class QScreen;

namespace lorvane {

class OnScreenLine;

class Database;
class MprisService;

// The player screen: the video (or the song's cover, titles and playlist) under the control
// overlay, driving one player session. A click shows or hides the overlay during a video (after
// the double-click time), moving the pointer shows it, a double click switches the window's full
// screen, a horizontal drag of more than 50 pixels steps 10 seconds. Keys: Space play/pause,
// Left/Right 10 seconds, Up/Down volume, M mute, PageUp/PageDown previous/next, F fill, F11 full
// screen, Escape leaves full screen (then the player), A audio track, S subtitles, C chapters or
// CUE tracks, E equalizer, L playlist, R repeat, Z shuffle, Tab and Return the overlay's controls,
// ? help. A key does nothing while its button is disabled; one that seeks or changes the volume
// shows the overlay for a while. The volume is a preference, the same for every file; the subtitles
// stay above the overlay's bottom bar while it shows.
class MediaPlayerController : public QWidget,
                              public PlayerSessionListener,
                              public MediaPlayerControlViewDelegate {
    Q_OBJECT

  public:
    struct Environment {
        PlayerSession::BackendFactory backends;
        std::shared_ptr<Database> database;  // may be null: nothing is stored
        // The back end's video view (the GL view with the subtitles over it). Its layout holds
        // what is drawn over the picture: its bottom margin keeps that above the controls.
        std::function<QWidget*(QWidget* parent)> createVideoView;
        // Media keys and "now playing" over MPRIS.
        bool remoteControl = true;
        // The video's current picture at its own size, for Ctrl+Shift+S; none: a null image.
        std::function<QImage()> videoFrame;
    };

    explicit MediaPlayerController(Environment environment, QWidget* parent = nullptr);
    ~MediaPlayerController() override;

    // Plays `files` from `current`, with the list's repeat mode and shuffle.
    void present(const std::vector<std::shared_ptr<MediaFile>>& files,
                 const std::shared_ptr<MediaFile>& current, int repeatMode, bool randomShuffle);
    // Plays `playlist`; `prepare` sets the session up before the first file loads.
    void present(std::shared_ptr<PlayList> playlist,
                 const std::function<void(PlayerSession&)>& prepare = {});

    PlayerSession* session() const { return session_.get(); }
    MprisService* remoteControl() const { return remoteControl_.get(); }
    MediaPlayerControlView* controlView() const { return controlView_; }
    QWidget* videoView() const { return videoView_; }
    QWidget* externalScreenView() const { return externalScreenView_; }
    QWidget* externalScreenWindow() const { return externalWindow_; }
    // The open selection list, or null.
    SelectionList* presentedList() const { return list_; }
    QWidget* helpOverlay() const;
    QWidget* pauseIndicator() const;

    static constexpr const char* kVolumePreference = ::lorvane::kVolumePreference;
    static constexpr float kVolumeStep = 0.05f;
    static constexpr double kSpeedStep = 1.1;
    bool isIdleInhibited() const { return idleInhibitor_.isInhibited(); }

    // The placeholder cover for a song without one: a desktop counts as a tablet, in landscape
    // when the window is wider than tall.
    static QString audioCoverPlaceholder(bool stream, QSize windowSize);

    // A screen was attached or detached.
    void connectExternalScreen(QScreen* screen);
    void disconnectExternalScreen();
    // As a click and a double click on the video do.
    void handleTap();
    void handleDoubleTap();

    // MediaPlayerControlViewDelegate
    void play() override;
    void pause() override;
    void nextTrack() override;
    void prevTrack() override;
    void back() override;
    void changeAudioTrack() override;
    void changeTrack() override;
    void setFill(bool fill) override;
    void selectSubtitles() override;
    void setPosition(double position) override;
    void setVolume(float volume) override;
    void setRepeatMode(int repeatMode) override;
    void setRandomShuffle(bool randomShuffle) override;
    std::vector<std::shared_ptr<MediaFile>> trackList() override;
    std::shared_ptr<MediaFile> currentTrackListItem() override;
    std::vector<std::pair<QString, double>> playListCueRows() override;
    int currentCueTrack() override;
    void selectCueTrack(int track) override;
    void selectTrack(const std::shared_ptr<MediaFile>& file) override;
    void updateEqualizerGains() override;
    void showEqualizerPresets() override;
    void rewind() override;
    void forward() override;
    void toggleWindowFullScreen() override;

    // PlayerSessionListener
    void loadingStarted(const MediaFile& file) override;
    void fileLoaded(const MediaFile& file, int index, double duration) override;
    void cueTrackChanged(const MediaFile& nowPlaying, int track) override;
    void loadFailed(const MediaFile& file, const std::string& alertText) override;
    void stateChanged(int state) override;
    void positionChanged(double position) override;
    void updateMediaFile(const std::shared_ptr<MediaFile>& file) override;
    void volumeChanged(float volume) override;
    void parametersChanged(const PlaybackParameters& parameters) override;
    void playModeChanged(int repeatMode, bool randomShuffle) override;
    void dismiss() override;

    // The line that tells what a key changed.
    QWidget* onScreenLine() const;
    QLabel* infoOverlay() const { return info_; }

  signals:
    // The screen has closed; the position and preview are stored.
    void dismissed();
    void mediaFileUpdated(const std::shared_ptr<MediaFile>& file);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The subtitle list's last rows: a second track at the top, a file from anywhere.
    void selectSecondarySubtitles();
    void addSubtitleFile();
    bool isVideo() const;
    void showVideoView(bool shown);
    void placeVideoView();
    void updateCursor();
    void placeSubtitles();
    void updatePauseIndicator();
    void changeVolume(float delta);
    void toggleMute();
    // A key that reached one of the overlay's controls: true when handled.
    bool controlKeyPressed(QWidget* control, QKeyEvent* event);
    void updateIdleInhibition();
    // Pauses for a list and remembers to play on once it closes.
    void presentList(SelectionList* list, bool pauseWhileOpen);
    bool pressButton(const char* objectName);
    // Rewind, forward, the volume and mute: a PlayerKey action.
    void playbackKeyPressed(int action);
    // The speed, delays and frame steps: a PlayerKey action.
    void adjustmentKeyPressed(int action);
    // The A-B loop's ends on the position bar.
    void showLoop(const PlaybackParameters& parameters);
    void toggleHelp();
    // "How is this playing?", refreshed while it shows.
    void updateInfo();
    // Ctrl+S (the picture as shown) and Ctrl+Shift+S (the frame at its own size): a PNG in the
    // Pictures folder and a word on the screen.
    void saveScreenshot(bool videoFrame);

    Environment environment_;
    std::unique_ptr<PlayerSession> session_;
    std::unique_ptr<MprisService> remoteControl_;
    MediaPlayerControlView* controlView_;
    QWidget* videoView_ = nullptr;
    QWidget* externalScreenView_;
    QLabel* help_;
    QLabel* info_;
    OnScreenLine* line_;
    // What the line last told of, to say only what changed.
    PlaybackParameters toldParameters_;
    QWidget* pauseIndicator_;
    QLabel* confirmation_ = nullptr;
    QTimer confirmationTimer_;
    QPointer<QWidget> externalWindow_;
    QPointer<QScreen> externalScreen_;
    QPointer<SelectionList> list_;
    IdleInhibitor idleInhibitor_;
    bool tapEnabled_ = false;
    bool playAfterList_ = false;
    bool closing_ = false;
    int headsetObserver_ = 0;
    float volumeBeforeMute_ = 0;
    QPoint pressPosition_;
    bool pressed_ = false;
    QTimer tapTimer_;
};

}  // namespace lorvane
