#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "library/media_file.h"

class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;
class QPropertyAnimation;

namespace lorvane {

class BusyIndicator;
class CoverView;
class EqualizerView;
class MarqueeLabel;
class PlayListView;
class PositionSlider;

// What the overlay asks of the player screen.
class MediaPlayerControlViewDelegate {
  public:
    virtual ~MediaPlayerControlViewDelegate() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void nextTrack() = 0;
    virtual void prevTrack() = 0;
    virtual void back() = 0;
    virtual void changeAudioTrack() = 0;
    // Chapters for a video, CUE tracks for a song.
    virtual void changeTrack() = 0;
    virtual void setFill(bool fill) = 0;
    virtual void selectSubtitles() = 0;
    virtual void setPosition(double position) = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setRepeatMode(int repeatMode) = 0;
    virtual void setRandomShuffle(bool randomShuffle) = 0;
    virtual std::vector<std::shared_ptr<MediaFile>> trackList() = 0;
    virtual std::shared_ptr<MediaFile> currentTrackListItem() = 0;
    virtual void selectTrack(const std::shared_ptr<MediaFile>& file) = 0;
    // The CUE tracks of the current song, listed under it in the playlist pane (names and
    // lengths in seconds), the one playing (-1: none) and the choice of one. None by default.
    virtual std::vector<std::pair<QString, double>> playListCueRows() { return {}; }
    virtual int currentCueTrack() { return -1; }
    virtual void selectCueTrack(int track) {}
    virtual void updateEqualizerGains() = 0;
    virtual void showEqualizerPresets() = 0;
    virtual void rewind() = 0;
    virtual void forward() = 0;
    // The window's own full screen (the desktop's), as against filling the window.
    virtual void toggleWindowFullScreen() {}
};

// The controls over the player: the title, time and position on top; back, previous, play,
// next, chapters and the volume below; for a video the options bar at the left (audio track,
// fill, subtitles, full screen), for a song the audio pane (repeat, shuffle, titles, equalizer,
// playlist, and the cover, playlist or equalizer). During a video it hides itself 5 seconds after
// the last touch, unless the pointer rests on one of its bars. Tab reaches the buttons and the
// volume, with a ring around the one that has the focus; the screen handles every other key.
class MediaPlayerControlView : public QWidget {
  public:
    enum class Pane { Cover, PlayList, Equalizer };

    static constexpr int kAutoHideMilliseconds = 5000;
    static constexpr int kFadeMilliseconds = 500;

    explicit MediaPlayerControlView(MediaPlayerControlViewDelegate* delegate,
                                    QWidget* parent = nullptr);

    // A new file: its title and stored duration (0 for a stream without a length).
    void reset(const QString& title, double duration);
    void setControlsEnabled(bool enabled);
    void setMediaType(int mediaType);
    int mediaType() const { return mediaType_; }
    void setCurrentMediaFile(const std::shared_ptr<MediaFile>& file);
    // Marks the CUE track that plays in the playlist pane, listing the song's tracks first when
    // they are not listed yet.
    void setCurrentCueTrack(int track);
    void setAudioCoverImage(const QPixmap& image);
    void setLyrics(const QString& lyrics);
    void setTrack(int track, int trackCount);
    void setAlbum(const std::optional<std::string>& album);
    void setArtist(const std::optional<std::string>& artist);
    void setFill(bool fill);
    // Shows whether the window is full screen on its button.
    void setWindowFullScreen(bool fullScreen);
    // The volume shown, 0 to 1, without telling the delegate.
    void setVolume(float volume);
    float volume() const;
    void setPosition(double position, bool animated);
    void positionChanged(double position, bool animated) { setPosition(position, animated); }
    void setLength(float seconds);
    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    void startAnimation();
    void stopAnimating();
    void scheduleAutoHideTimer();
    void invalidateAutoHideTimer();
    const QTimer& autoHideTimer() const { return autoHideTimer_; }
    // What the timer does when it fires: fades out, then hides.
    void autoHide();
    // Fades in (shown) or out (then hidden).
    void fade(bool in);
    // Shows the controls for a while: fades them in if hidden and starts the timer again.
    void reveal();
    // Whether the pointer rests on one of the bars.
    bool pointerOverControls() const;
    // What Tab goes through, in that order; those hidden or disabled are skipped.
    std::vector<QWidget*> keyboardControls() const;
    void setEqualizerButtonEnabled(bool enabled);
    void setAudioTrackButtonEnabled(bool enabled);
    void setTrackButtonEnabled(bool enabled);
    void setSubtitlesButtonEnabled(bool enabled);
    void updateEqualizerGains(const std::vector<float>& gains);
    // The track list changed (repeat or shuffle): reload the playlist pane.
    void reloadPlayList();
    Pane pane() const { return pane_; }
    bool animationInProgress() const { return animationInProgress_; }
    void showPane(Pane pane);
    // The playlist's repeat mode and shuffle, shown without being stored.
    void showRepeatMode(int repeatMode, bool randomShuffle);
    int repeatMode() const { return repeatMode_; }
    bool randomShuffle() const { return randomShuffle_; }

    // The transparent middle where taps on the video count.
    QWidget* playerView() const { return playerView_; }
    QWidget* optionsBar() const { return optionsBar_; }
    QWidget* topBar() const { return topView_; }
    QWidget* bottomBar() const { return bottomBar_; }
    QSlider* volumeSlider() const { return volumeSlider_; }
    CoverView* audioCoverView() const { return coverView_; }
    PlayListView* playListView() const { return playListView_; }
    EqualizerView* equalizerView() const { return equalizerView_; }
    PositionSlider* positionSlider() const { return positionSlider_; }
    QLabel* timeLabel() const { return timeLabel_; }
    QLabel* trackLabel() const { return trackLabel_; }
    MarqueeLabel* titleLabel() const { return titleLabel_; }

    // "%02d:%02d:%02d/%02d:%02d:%02d": the time at `position` of `length`, then the length.
    static QString timeText(double position, float length);
    // The track label as rich text: "3 of 12" with the word between the numbers set larger.
    static QString trackText(int track, int trackCount);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QToolButton* button(const char* objectName, const char* image, const char* hint);
    void setHint(QToolButton* button, const QString& hint);
    void setImage(QToolButton* button, const char* image);
    // In media_player_control_panes.cpp: repeat, shuffle, lyrics and the audio pane's flips.
    void loadRepeatAndShuffle();
    void cycleRepeatMode();
    void toggleShuffle();
    void refreshRepeat();
    void refreshShuffle();
    void togglePlayPause();
    void toggleFill();
    void toggleLyrics();
    // A pane button: flips to that pane, or back to the cover when it shows; ignored while a
    // flip runs.
    void togglePane(Pane pane);
    void flipThrough(std::vector<Pane> steps);
    void setPaneImages(Pane pane);
    QWidget* paneWidget(Pane pane) const;
    void updateTimeLabel(double position);
    QWidget* buildTopBar();
    QWidget* buildBottomBar();
    QWidget* buildOptionsBar();
    QWidget* buildAudioPane();

    MediaPlayerControlViewDelegate* delegate_;
    int mediaType_ = MediaTypeUnknown;
    bool durationHidden_ = false;
    float length_ = 0;
    bool playing_ = false;
    bool fill_ = false;
    int repeatMode_ = 0;
    bool randomShuffle_ = false;
    bool ignorePause_ = false;
    Pane pane_ = Pane::Cover;
    bool animationInProgress_ = false;
    QString lyrics_;

    QWidget* topView_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QWidget* sliderView_ = nullptr;
    MarqueeLabel* titleLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    PositionSlider* positionSlider_ = nullptr;
    QWidget* playerView_ = nullptr;
    QWidget* optionsBar_ = nullptr;
    QWidget* audioPane_ = nullptr;
    QWidget* topAudioBar_ = nullptr;
    QLabel* trackLabel_ = nullptr;
    QLabel* albumLabel_ = nullptr;
    QLabel* artistLabel_ = nullptr;
    QStackedWidget* audioContentView_ = nullptr;
    CoverView* coverView_ = nullptr;
    PlayListView* playListView_ = nullptr;
    EqualizerView* equalizerView_ = nullptr;
    BusyIndicator* activityIndicator_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QToolButton* prevTrackButton_ = nullptr;
    QToolButton* playPauseButton_ = nullptr;
    QToolButton* nextTrackButton_ = nullptr;
    QToolButton* selectTrackButton_ = nullptr;
    QToolButton* audioTrackButton_ = nullptr;
    QToolButton* fillButton_ = nullptr;
    QToolButton* subtitlesButton_ = nullptr;
    QToolButton* windowFullScreenButton_ = nullptr;
    QToolButton* repeatButton_ = nullptr;
    QToolButton* randomButton_ = nullptr;
    QToolButton* equalizerButton_ = nullptr;
    QToolButton* trackListButton_ = nullptr;
    // The bar the pointer last moved over; null once it moved over the picture or left.
    // The bars that keep the controls shown while the pointer rests on them.
    std::array<QWidget*, 4> pointerBars() const;
    QWidget* pointerBar_ = nullptr;
    QTimer autoHideTimer_;
    QPointer<QPropertyAnimation> fadeAnimation_;
};

}  // namespace lorvane
