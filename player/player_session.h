#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "backends/media_player_protocol.h"
#include "player/play_list.h"

namespace lorvane {

class Database;

// What a session tells the screen or command that runs it, on the main thread. Every operation
// is optional.
class PlayerSessionListener {
  public:
    virtual ~PlayerSessionListener() = default;
    // A file starts to open; its back end exists already.
    virtual void loadingStarted(const MediaFile& file) {}
    // `index` is the file's place in the playlist's playing order.
    virtual void fileLoaded(const MediaFile& file, int index, double duration) {}
    virtual void loadFailed(const MediaFile& file, const std::string& alertText) {}
    virtual void stateChanged(int state) {}
    virtual void positionChanged(double position) {}
    virtual void positionSaved(const MediaFile& file) {}
    virtual void previewSaved(const MediaFile& file) {}
    // The stored state of a record changed; whoever shows it refreshes.
    virtual void updateMediaFile(const std::shared_ptr<MediaFile>& file) {}
    // Stepping went past the end (or the start) of the playlist; dismiss follows.
    virtual void playlistFinished() {}
    // The playlist ended, or the user went back: the player is to close.
    virtual void dismiss() {}
    virtual void volumeChanged(float volume) {}
    // Repeat (a PlayList::RepeatMode) or shuffle changed, from the screen or a remote control.
    virtual void playModeChanged(int repeatMode, bool randomShuffle) {}
};

// The player's logic without its screen: one visit of the player playing a playlist through a
// back end, stepping on at the end of a file, storing resume points and previews. Main thread
// only; needs a QCoreApplication.
class PlayerSession : public MediaPlayerDelegate {
  public:
    // Makes the back end for one file.
    using BackendFactory =
        std::function<std::shared_ptr<MediaPlayerProtocol>(const MediaFile& file)>;

    // `database` may be null: nothing is then stored. `listener` may be null.
    PlayerSession(std::shared_ptr<PlayList> playlist, BackendFactory backends,
                  std::shared_ptr<Database> database, PlayerSessionListener* listener);
    ~PlayerSession() override;
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // For the command line: where the first file starts instead of its stored position, and
    // which subtitle stream every video shows instead of its stored choice (the records keep
    // theirs).
    void setStartPosition(double position) { startPosition_ = position; }
    void setSubtitleStreamOverride(int index) { subtitleStreamOverride_ = index; }

    // More listeners (remote controls): told after the constructor's, in the order added. Not
    // owned; remove one before it goes.
    void addListener(PlayerSessionListener* listener);
    void removeListener(PlayerSessionListener* listener);

    // The player has appeared: load the current file and play it once loaded.
    void start();

    void play();
    void pause();
    void togglePlayPause();
    void nextTrack();
    void prevTrack();
    // A file chosen from the playlist pane.
    void selectTrack(const std::shared_ptr<MediaFile>& file);
    void rewind() { step(-10); }
    void forward() { step(10); }
    void setPosition(double position);
    // Moves to `position` (a fraction) while playing or paused, with no state report on the way;
    // for the ten-second steps and remote controls.
    void jumpTo(double position);
    // Leaves the player: pauses and, when `store`, saves the position and the preview.
    void dismiss(bool store = true);
    // Waits for the preview captures under way and stores what they made (for commands that end
    // with the session; a screen never waits: a capture that ends later is stored all the same,
    // and one from a network source gives up when the session goes).
    void finishPendingWork();

    void setRepeatMode(int repeatMode);
    void setRandomShuffle(bool randomShuffle);
    void setCurrentAudioTrack(unsigned index);
    void setCurrentSubtitleStream(int index);
    void setFullscreen(bool fullscreen);
    void updateEqualizerGains();
    // The output gain after the equalizer, 0.0 to 1.0, kept from file to file; not stored.
    void setVolume(float volume);
    float volume() const { return volume_; }

    const std::shared_ptr<PlayList>& playlist() const { return playlist_; }
    std::shared_ptr<MediaFile> currentItem() const { return playlist_->currentItem(); }
    // The back end of the current file; empty between files and after a failure.
    const std::shared_ptr<MediaPlayerProtocol>& mediaPlayer() const { return mediaPlayer_; }
    bool isLoading() const { return loadingInProgress_; }
    bool isFileLoaded() const { return mediaFileLoaded_; }
    bool isDismissed() const { return viewDismissed_; }
    // Playback as last reported: 0 playing, 1 paused, 2 finished, -1 nothing loaded yet.
    int state() const { return state_; }

    // The alert text for a file that does not load.
    static std::string loadFailureText(const std::string& filename);

    // MediaPlayerDelegate
    void mediaPlayerFileLoaded() override;
    void mediaPlayerLoadingFailed() override;
    void mediaPlayerStateChanged(int state) override;
    void mediaPlayerSetPositionFeedback(double position) override;
    void mediaPlayerPositionChanged(double position, bool animated) override;

  private:
    void loadMediaFile();
    void releaseMediaPlayer();
    void stepTrack(bool forward);
    void moveTo(const std::shared_ptr<MediaFile>& file);
    void step(int seconds);
    void saveMediaFilePosition();
    void savePreviewImage();
    void store(const std::shared_ptr<MediaFile>& file);
    int currentIndex() const;
    void tellPlayMode();
    // Calls `call` on every listener; one removed meanwhile is skipped.
    void tell(const std::function<void(PlayerSessionListener&)>& call);

    const std::shared_ptr<PlayList> playlist_;
    const BackendFactory backends_;
    const std::shared_ptr<Database> database_;
    std::vector<PlayerSessionListener*> listeners_;
    std::shared_ptr<MediaPlayerProtocol> mediaPlayer_;
    bool loadingInProgress_ = false;
    bool startPlaying_ = true;
    bool mediaFileLoaded_ = false;
    bool viewDismissed_ = false;
    int state_ = -1;
    float volume_ = 1.0f;
    std::optional<double> startPosition_;
    std::optional<int> subtitleStreamOverride_;
    // What the preview captures share with the session, and keep after it is gone.
    struct Captures {
        // The newest capture asked for each record: an older one that finishes late is dropped.
        std::map<const MediaFile*, int> generation;
        int next = 0;
        // Tripped when the session goes: a capture still waiting on the network gives up.
        std::atomic<bool> closing = false;
        // Captures under way; guarded by `lock`, announced through `done`.
        std::mutex lock;
        std::condition_variable done;
        int running = 0;
    };
    const std::shared_ptr<Captures> captures_ = std::make_shared<Captures>();
    // Says to captures that finish after the session is gone that there is nobody to tell.
    std::shared_ptr<PlayerSession*> self_;
};

}  // namespace lorvane
