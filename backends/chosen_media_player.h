#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "backends/backend_choice.h"
#include "backends/media_player_protocol.h"

namespace lorvane {

// A back end that is chosen once the file is known: the choice (which may read the file, with a
// network peer that takes long to answer) runs on a background thread, and the back end chosen
// is made on the main thread and plays the file. Until then the player shows its spinner and
// this answers as a back end with nothing loaded. What was set meanwhile (delegate, volume, view
// size) reaches the back end made. Gone before the choice is made, nothing more happens. When
// the system player fails to load, or fails before it has shown anything, the same file plays on
// the engine, once, and only the engine's failure reaches the delegate.
class ChosenMediaPlayer : public MediaPlayerProtocol,
                          public std::enable_shared_from_this<ChosenMediaPlayer> {
  public:
    // Runs on a background thread: true for the system player.
    using Choice = std::function<BackendChoice()>;
    // Runs on the main thread; may throw when the back end cannot work.
    using Maker = std::function<std::shared_ptr<MediaPlayerProtocol>(bool system)>;

    static std::shared_ptr<ChosenMediaPlayer> create(Choice choose, Maker make);

    // The back end chosen, once it is made.
    const std::shared_ptr<MediaPlayerProtocol>& chosen() const { return chosen_; }

    void setDelegate(MediaPlayerDelegate* delegate) override;
    void openMediaFile(const std::shared_ptr<MediaFile>& file) override;
    bool isPlaying() override { return chosen_ && chosen_->isPlaying(); }
    void play() override;
    void pause() override;
    void pauseWithoutStateChangeEvent() override;
    double position() override { return chosen_ ? chosen_->position() : 0.0; }
    void setPosition(double position) override;
    double duration() override { return chosen_ ? chosen_->duration() : 0.0; }
    unsigned currentAudioTrack() override { return chosen_ ? chosen_->currentAudioTrack() : 0; }
    unsigned audioTrackCount() override { return chosen_ ? chosen_->audioTrackCount() : 0; }
    void setCurrentAudioTrack(unsigned index) override;
    int currentSubtitleStream() override { return chosen_ ? chosen_->currentSubtitleStream() : -1; }
    void setCurrentSubtitleStream(int index) override;
    std::vector<std::string> subtitleStreams() override;
    void addSubtitleFile(const std::string& path) override {
        if (chosen_) {
            chosen_->addSubtitleFile(path);
        }
    }
    int secondarySubtitleStream() override {
        return chosen_ ? chosen_->secondarySubtitleStream() : -1;
    }
    void setSecondarySubtitleStream(int index) override {
        if (chosen_) {
            chosen_->setSecondarySubtitleStream(index);
        }
    }
    std::vector<StreamDescription> audioTrackDescriptions() override;
    std::vector<StreamDescription> subtitleStreamDescriptions() override;
    bool hasCueSheet() override { return chosen_ && chosen_->hasCueSheet(); }
    std::vector<CueTrack> cueSheet() override;
    std::vector<Chapter> chapters() override;
    bool hasChapters() override { return chosen_ && chosen_->hasChapters(); }
    void setParameters(const PlaybackParameters& parameters) override;
    bool stepFrame(int direction) override { return chosen_ && chosen_->stepFrame(direction); }
    std::vector<PlaybackDetail> playbackDetails() override;
    std::optional<Image> coverImage() override;
    std::optional<std::string> lyrics() override;
    std::optional<std::string> title() override;
    std::optional<std::string> album() override;
    std::optional<std::string> artist() override;
    int track() override { return chosen_ ? chosen_->track() : 0; }
    int trackCount() override { return chosen_ ? chosen_->trackCount() : 0; }
    void updateScreenSize(int width, int height) override;

  private:
    // Stands between the system player and the delegate until the system player has played.
    class Watch : public MediaPlayerDelegate {
      public:
        explicit Watch(ChosenMediaPlayer& owner) : owner_(owner) {}
        void mediaPlayerFileLoaded() override;
        void mediaPlayerLoadingFailed() override;
        void mediaPlayerStateChanged(int state) override;
        void mediaPlayerSetPositionFeedback(double position) override;
        void mediaPlayerPositionChanged(double position, bool animated) override;
        // Whether it has shown anything: its position moved into the file.
        bool played = false;

      private:
        ChosenMediaPlayer& owner_;
    };

    ChosenMediaPlayer(Choice choose, Maker make);
    void start(const BackendChoice& choice, const std::shared_ptr<MediaFile>& file);
    void fallBackToTheEngine();

    const Choice choose_;
    const Maker make_;
    std::shared_ptr<MediaPlayerProtocol> chosen_;
    // The system player that failed, kept until its own callback has returned.
    std::shared_ptr<MediaPlayerProtocol> retired_;
    std::shared_ptr<MediaFile> file_;
    Watch watch_{*this};
    bool watching_ = false;
    MediaPlayerDelegate* delegate_ = nullptr;
    std::string reason_;  // why the chosen back end plays the file
    // For the back end made once the choice is made.
    std::optional<PlaybackParameters> parameters_;
    std::optional<std::pair<int, int>> screenSize_;
};

}  // namespace lorvane
