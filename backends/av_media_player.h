#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QTimer>

#include "backends/container_details.h"
#include "backends/media_location.h"
#include "backends/media_player_protocol.h"
#include "backends/stream_tags.h"
#include "engine/deinterlacer.h"
#include "platform/work/operation_queue.h"

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace lorvane {

class AppSinkBridge;
class SubtitleReader;
class PlayerOutputs;
class SubtitleRender;
class VideoRender;

// The system player: GStreamer's playbin decodes and plays; its pictures reach our video output
// through an app sink, its sound goes to the desktop's audio output; our own subtitle view shows
// the text. FFmpeg still opens the file for its track numbers, chapters and CUE tracks. Bus
// messages, the 30 Hz clock tick and every delegate message are on the main thread. State
// changes, seeks and track changes wait for the streaming threads (a picture still being drawn,
// a network source still opening), so they run in order on a thread of their own and the main
// thread never waits for GStreamer. Needs a QCoreApplication.
class AVMediaPlayer : public MediaPlayerProtocol,
                      public std::enable_shared_from_this<AVMediaPlayer> {
  public:
    static std::shared_ptr<AVMediaPlayer> create(std::shared_ptr<PlayerOutputs> outputs);
    ~AVMediaPlayer() override;

    void setDelegate(MediaPlayerDelegate* delegate) override { delegate_ = delegate; }
    // Throws std::runtime_error when the video output cannot be made.
    void openMediaFile(const std::shared_ptr<MediaFile>& file) override;
    bool isPlaying() override;
    void play() override;
    void pause() override;
    void pauseWithoutStateChangeEvent() override;
    double position() override;
    void setPosition(double position) override;
    double duration() override { return duration_; }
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
    // The system player's sound does not pass through the equalizer.
    void setParameters(const PlaybackParameters& parameters) override;
    std::vector<PlaybackDetail> playbackDetails() override;
    std::optional<Image> coverImage() override;
    std::optional<std::string> lyrics() override;
    std::optional<std::string> title() override;
    std::optional<std::string> album() override;
    std::optional<std::string> artist() override;
    int track() override;
    int trackCount() override;
    void updateScreenSize(int width, int height) override;

    // Device-library keys are played from the file it gives.
    void setSourceResolver(LibraryKeyResolver resolver) { resolver_ = std::move(resolver); }
    // What becomes of interlaced pictures; without a call, the user's preference at the open.
    void setDeinterlacing(Deinterlacing mode) { deinterlacing_ = mode; }

    // The stream time of the picture drawn last, in ns; shared so that logs may read it from any
    // thread for as long as they like.
    using PictureClock = std::atomic<int64_t>;
    std::shared_ptr<const PictureClock> pictureClock() const { return pictureClock_; }

  private:
    explicit AVMediaPlayer(std::shared_ptr<PlayerOutputs> outputs);
    // Hands the bus messages to the main thread.
    void watchBus();
    void handleMessage(GstMessage* message);
    void reportLoadOutcome(bool loaded);
    void prerolled();
    void seekCompleted();
    void startSeek(double fraction);
    // The seek numbered `number` could not be sent.
    void seekRefused(int number, bool wasFinished);
    // Tells where the seek left the position and starts the one asked for meanwhile.
    void seekSettled();
    void finish();
    void reportState(int state);
    void tick();
    void hideSubtitle();
    void stopTicking();
    void redraw();
    int64_t positionNanoseconds();
    // Runs `work` on the pipeline's control thread, behind what was asked before.
    void control(std::function<void(GstElement*)> work);

    const std::shared_ptr<PlayerOutputs> outputs_;
    LibraryKeyResolver resolver_;
    std::optional<Deinterlacing> deinterlacing_;
    std::shared_ptr<VideoRender> videoRender_;
    std::shared_ptr<SubtitleRender> subtitleRender_;
    // Set on the main thread once the loading operation made it; only for video with streams.
    std::shared_ptr<SubtitleReader> subtitleReader_;
    std::unique_ptr<AppSinkBridge> videoSink_;
    // The subtitle delay as the sink's drawn subtitles read it, ns.
    const std::shared_ptr<std::atomic<int64_t>> subtitleDelay_ =
        std::make_shared<std::atomic<int64_t>>(0);
    GstElement* pipeline_ = nullptr;
    // The pipeline's control thread; handed over on destruction to bring the pipeline down.
    std::unique_ptr<OperationQueue> control_ = std::make_unique<OperationQueue>();
    StreamTags tags_;  // main thread only
    int32_t mediaType_ = MediaTypeUnknown;
    // Written by the loading operation.
    ContainerDetails container_;
    const std::shared_ptr<PictureClock> pictureClock_ = std::make_shared<PictureClock>(0);
    // Tripped on destruction: ends a network open that still blocks the loading operation.
    const std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);

    // Main thread only.
    double duration_ = 0;
    int64_t hideSubtitleTime_ = 0;
    // The video output draws the current track; the subtitle render gets no text.
    bool overlayDrawsSubtitles_ = false;
    std::string location_;                // of the video opened, for a subtitle reader made later
    bool prerolled_ = false;              // the first preroll is done
    bool containerRead_ = false;          // the loading operation has reported back
    bool outcomeReported_ = false;        // loaded or failed was sent
    bool loaded_ = false;                 // loaded was sent
    bool playing_ = false;                // asked to play and not finished
    bool finished_ = false;               // the end was reported
    bool failed_ = false;                 // playback broke off after the load
    bool seeking_ = false;                // a seek runs
    int seekNumber_ = 0;                  // counts the seeks started
    std::optional<unsigned> audioTrack_;  // the track asked for last
    PlaybackParameters parameters_;       // applied to the pipeline, or to be
    double seekTarget_ = 0;               // where the running seek goes
    double reached_ = 0;                  // the position told last
    std::optional<double> seekRequest_;   // the newest position asked for meanwhile
    MediaPlayerDelegate* delegate_ = nullptr;
    QTimer timer_;

    // Declared last: destroyed first, so the loading operation never outlives what it uses.
    OperationQueue loadingQueue_;
};

}  // namespace lorvane
