#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "backends/media_location.h"
#include "backends/media_player_protocol.h"
#include "engine/deinterlacer.h"
#include "engine/replay_gain.h"
#include "platform/work/operation_queue.h"

namespace lorvane {

class AudioRender;
class MediaController;
class PlayerOutputs;
class SubtitleRender;
class VideoRender;

// The playback engine offered to the player: builds a MediaController on a serial queue,
// forwards commands to it without blocking the caller, and reports the engine's events to its
// delegate on the main thread. One bridge opens one file. Needs a QCoreApplication.
class MediaPlayer : public MediaPlayerProtocol, public std::enable_shared_from_this<MediaPlayer> {
  public:
    static std::shared_ptr<MediaPlayer> create(std::shared_ptr<PlayerOutputs> outputs);
    ~MediaPlayer() override;

    void setDelegate(MediaPlayerDelegate* delegate) override { delegate_ = delegate; }
    // Throws std::runtime_error when the video output cannot be made.
    void openMediaFile(const std::shared_ptr<MediaFile>& file) override;
    bool isPlaying() override;
    void play() override;
    void pause() override;
    void pauseWithoutStateChangeEvent() override;
    double position() override;
    void setPosition(double position) override;
    double duration() override;
    bool stepFrame(int direction) override;
    std::vector<PlaybackDetail> playbackDetails() override;
    unsigned currentAudioTrack() override;
    unsigned audioTrackCount() override;
    void setCurrentAudioTrack(unsigned index) override;
    int currentSubtitleStream() override;
    void setCurrentSubtitleStream(int index) override;
    std::vector<std::string> subtitleStreams() override;
    void addSubtitleFile(const std::string& path) override;
    int secondarySubtitleStream() override;
    void setSecondarySubtitleStream(int index) override;
    std::vector<StreamDescription> audioTrackDescriptions() override;
    std::vector<StreamDescription> subtitleStreamDescriptions() override;
    bool hasCueSheet() override;
    std::vector<CueTrack> cueSheet() override;
    std::vector<Chapter> chapters() override;
    bool hasChapters() override;
    void setParameters(const PlaybackParameters& parameters) override;
    std::optional<Image> coverImage() override;
    std::optional<std::string> lyrics() override;
    std::optional<std::string> title() override;
    std::optional<std::string> album() override;
    std::optional<std::string> artist() override;
    int track() override;
    int trackCount() override;
    void updateScreenSize(int width, int height) override;

    // Turns an item key that is no path or address ("ipod-library://item/ID") into the file to
    // open; nothing when the key is unknown (the open then fails as for a missing file).
    void setSourceResolver(LibraryKeyResolver resolver) { resolver_ = std::move(resolver); }
    // What becomes of interlaced pictures; without a call, the user's preference at the load.
    void setDeinterlacing(Deinterlacing mode) { deinterlacing_ = mode; }

    // The engine, once loading has opened the file; empty before and after a failed open.
    std::shared_ptr<MediaController> mediaController();

    // Told of the engine on the queue as soon as it exists, and of its end (null) once its
    // workers have stopped: for measuring tools that read the engine's clocks from its threads.
    using EngineObserver = std::function<void(MediaController*)>;
    void setEngineObserver(EngineObserver observer) { engineObserver_ = std::move(observer); }

  private:
    explicit MediaPlayer(std::shared_ptr<PlayerOutputs> outputs);
    // Runs `work` on the queue with the engine, when there still is one then.
    void enqueue(std::function<void(MediaController&)> work, std::string kind = {});
    void load(const std::string& path, const PlaybackParameters& parameters,
              Deinterlacing deinterlacing);
    void publish(const std::shared_ptr<MediaController>& controller,
                 const PlaybackParameters& parameters);
    // The loudness correction the parameters ask for, from the file's tags.
    void applyReplayGain(const PlaybackParameters& parameters);
    // The loop's end was reached: back to its start, with no state reports on the way.
    void loopBack();
    // Sends `message` to the delegate on the main thread, if this bridge still exists then.
    void notify(std::function<void(MediaPlayerDelegate&)> message);

    const std::shared_ptr<PlayerOutputs> outputs_;
    std::shared_ptr<VideoRender> videoRender_;
    std::shared_ptr<AudioRender> audioRender_;
    std::shared_ptr<SubtitleRender> subtitleRender_;
    // Written by the loading operation, read by the accessors on the main thread.
    std::mutex controllerLock_;
    std::shared_ptr<MediaController> mediaController_;
    ReplayGainTags replayGainTags_;  // guarded by controllerLock_
    int32_t mediaType_ = MediaTypeUnknown;
    PlaybackParameters parameters_;  // main thread; handed to each new audio output
    std::string path_;
    // Read by the engine's threads, which may outlive this object while the engine stops.
    struct Flags {
        // Set while a pause without state report runs.
        std::atomic<bool> stateChangeEventLocked = false;
        // Tripped on destruction: ends a network open or read that still blocks.
        std::atomic<bool> closing = false;
        // What was asked for last, for an engine that comes after the ask.
        std::atomic<double> speed = 1.0;
        std::atomic<double> audioDelay = 0;
        std::atomic<double> subtitleDelay = 0;
        std::atomic<int64_t> loopEnd = INT64_MAX;  // ns
    };
    const std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
    MediaPlayerDelegate* delegate_ = nullptr;
    EngineObserver engineObserver_;
    LibraryKeyResolver resolver_;
    std::optional<Deinterlacing> deinterlacing_;
    // Declared last: destroyed first, so no operation outlives the members it uses.
    OperationQueue mediaControllerQueue_;
};

}  // namespace lorvane
