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
#include "player/cue_album.h"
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
    // A song split by a CUE sheet plays another of its tracks (also the first, once loaded):
    // `nowPlaying` is the file's record named as that track, `track` its index.
    virtual void cueTrackChanged(const MediaFile& nowPlaying, int track) {}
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
    // Any of the playback parameters changed (the volume too).
    virtual void parametersChanged(const PlaybackParameters& parameters) {}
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
    // The secondary track of every video opened from now on.
    void setSecondarySubtitleStreamOverride(int index) { secondarySubtitleOverride_ = index; }
    // The languages that choose a new video's tracks instead of the stored preferences
    // ("PreferredAudioLanguages", "PreferredSubtitleLanguages"): comma lists of ISO 639 codes.
    void setLanguageOverrides(std::optional<std::string> audio,
                              std::optional<std::string> subtitles) {
        audioLanguagesOverride_ = std::move(audio);
        subtitleLanguagesOverride_ = std::move(subtitles);
    }
    // "off", "track" or "album" for every song instead of "ReplayGainPreference".
    void setReplayGainOverride(std::optional<std::string> mode) { replayGainOverride_ = mode; }
    // The subtitle stream the current video shows (-1 none), as the session chose it.
    int chosenSubtitleStream() const;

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
    // A CUE track of the current song chosen from the playlist pane.
    void selectCueTrack(int track);
    void rewind() { step(-10); }
    void forward() { step(10); }
    void setPosition(double position);
    // One picture forward (1) or back (-1) while paused; false when the back end cannot.
    bool stepFrame(int direction);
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
    // Shows the subtitle file at `path`, from anywhere, with the playing film (the subtitle
    // list's "Add File…", a file dropped on the window); not stored with the item.
    void addSubtitleFile(const std::string& path);
    // A second track shown at the top (-1 for none), for this playing only.
    void setSecondarySubtitleStream(int index);
    // The picture fills the view instead of fitting into it; stored with the file.
    void setFill(bool fill);
    // The stored equalizer preference changed: it is heard from now on.
    void updateEqualizerGains();
    // Gains heard instead of the stored ones until the preference changes (the command line's).
    void setEqualizerGains(const std::vector<float>& gains);
    // The output gain after the equalizer, 0.0 to 1.5 (above 1 through a soft limiter), kept
    // from file to file; not stored.
    void setVolume(float volume);
    float volume() const { return parameters_.volume; }
    // The playing speed, 0.25 to 4 (clamped), kept from file to file; not stored.
    void setSpeed(double speed);
    double speed() const { return parameters_.speed; }
    static constexpr float kLoudest = 1.5f;
    static constexpr double kSlowest = 0.25;
    static constexpr double kFastest = 4.0;
    // Seconds the sound, or the subtitles, come after the pictures (negative: before), within a
    // minute either way; stored with the current file.
    void setAudioDelay(double seconds);
    void setSubtitleDelay(double seconds);
    static constexpr double kLongestDelay = 60.0;
    // The A-B loop at the current position: the first call sets its start, the second its end
    // (the two in order whichever came first), the third clears it.
    void toggleLoop();
    // Plays `start` to `end` (seconds) over and over; both empty: no loop. For this file only,
    // unless given by the command line (setLoopOverride) for every file.
    void setLoop(std::optional<double> start, std::optional<double> end);
    void setLoopOverride(std::optional<std::pair<double, double>> loop) { loopOverride_ = loop; }
    // For the command line: the delays every file plays with instead of its stored ones (the
    // records keep theirs until changed at the player).
    void setDelayOverrides(std::optional<double> audio, std::optional<double> subtitle) {
        audioDelayOverride_ = audio;
        subtitleDelayOverride_ = subtitle;
    }
    // How the current file plays; the back end has been given all of it.
    const PlaybackParameters& parameters() const { return parameters_; }

    const std::shared_ptr<PlayList>& playlist() const { return playlist_; }
    std::shared_ptr<MediaFile> currentItem() const { return playlist_->currentItem(); }
    // What plays now: the current record, or, in a song split by a CUE sheet, the record named
    // as the track that plays. Empty record when there is no current item.
    MediaFile nowPlaying() const;
    // The CUE tracks of the loaded song, when a sheet splits it, and the one playing (-1: none).
    const std::optional<CueAlbum>& cueAlbum() const { return cueAlbum_; }
    int cueTrack() const { return cueTrack_; }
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
    // Next and Previous within a song split by a CUE sheet; false past its first or last track.
    bool stepCueTrack(bool forward);
    // Follows a position (a fraction) into the CUE track that plays there: one the session
    // moved to (`moved`), or one the back end reported.
    void followCueTrack(double position, bool moved = false);
    void moveTo(const std::shared_ptr<MediaFile>& file);
    void step(int seconds);
    // Hands the parameters to the back end, if there is one.
    void applyParameters();
    // A video opened before anyone chose its tracks gets those of the preferred languages.
    void chooseTracksByLanguage(MediaFile& file);
    // ... and tells the listeners.
    void announceParameters();
    // Sets `delay` to `seconds`, stores it with the current file through `field`.
    void setDelay(double seconds, double PlaybackParameters::*delay, double MediaFile::*field);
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
    PlaybackParameters parameters_;
    // The command line's equalizer gains, until the stored preference changes.
    std::optional<std::vector<float>> equalizerOverride_;
    std::optional<double> audioDelayOverride_;
    std::optional<double> subtitleDelayOverride_;
    std::optional<std::pair<double, double>> loopOverride_;
    std::optional<std::string> audioLanguagesOverride_;
    std::optional<std::string> replayGainOverride_;
    std::optional<std::string> subtitleLanguagesOverride_;
    std::optional<double> startPosition_;
    int subtitleStreamFor(const MediaFile& file) const;
    std::optional<int> subtitleStreamOverride_;
    std::optional<CueAlbum> cueAlbum_;
    int cueTrack_ = -1;
    // The track a move of the session's own goes to, until a report lands in it.
    std::optional<int> cueJumpTarget_;
    std::optional<int> secondarySubtitleOverride_;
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
