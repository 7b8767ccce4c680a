#include "engine/media_controller.h"

#include <cmath>
#include <sstream>

#include "engine/audio_render.h"
#include "engine/diagnostics.h"
#include "engine/format_context.h"
#include "engine/media_stream.h"
#include "engine/media_synchronizer.h"
#include "engine/subtitle_render.h"
#include "engine/subtitle_stream_source.h"
#include "engine/video_render.h"

namespace lorvane {

MediaController::MediaController(const std::string& path, PositionCallback positionCallback,
                                 StateCallback stateCallback, LogCallback logCallback,
                                 std::shared_ptr<AudioRender> audioRender,
                                 std::shared_ptr<VideoRender> videoRender,
                                 std::shared_ptr<SubtitleRender> subtitleRender,
                                 std::function<bool()> interrupt)
    : positionCallback_(std::move(positionCallback)),
      stateCallback_(std::move(stateCallback)),
      logCallback_(std::move(logCallback)),
      audioRender_(std::move(audioRender)),
      videoRender_(std::move(videoRender)),
      subtitleRender_(std::move(subtitleRender)),
      packetizer_(makeWorker<Packetizer>(&MediaController::packetizerWorkerFunction)),
      audioPrerender_(makeWorker<AudioPrerender>(&MediaController::audioPrerenderWorkerFunction)),
      videoPrerender_(makeWorker<VideoPrerender>(&MediaController::videoPrerenderWorkerFunction)),
      subtitleDecoder_(
          makeWorker<SubtitleDecoder>(&MediaController::subtitleDecoderWorkerFunction)),
      videoScheduler_(makeWorker<VideoScheduler>(&MediaController::videoSchedulerWorkerFunction)),
      positionWatcher_(
          makeWorker<PositionWatcher>(&MediaController::positionWatcherWorkerFunction)) {
    // Reads that wait on the network or a pipe end when playback stops, not only when the owner
    // goes away: a stop must never wait for a server.
    formatContext_ = FormatContext::open(
        path, [this, owner = std::move(interrupt)] { return stopping_ || (owner && owner()); });
}

MediaController::~MediaController() {
    // Members go in reverse order afterwards: the workers first, each joining its thread.
    stopPlayback();
    // After the end of the source the watcher still sleeps out its second: wake it.
    setPositionWatcherStopping(true);
    joinAudioStartThread();
}

template <typename Role>
BackgroundWorkerWrapper<Role> MediaController::makeWorker(bool (MediaController::*work)()) {
    return BackgroundWorkerWrapper<Role>([this, work] { return (this->*work)(); },
                                         &MediaController::reportWorkerError);
}

void MediaController::reportWorkerError(const std::thread::id&, const std::string& text) {
    writeDiagnostic(text);
}

bool MediaController::load(const SubtitleStreamSource* subtitles) {
    std::lock_guard guard(lock_);
    if (!formatContext_->findStreams()) {
        return false;
    }
    if (!formatContext_->videoStreams().empty()) {
        videoStream_ = formatContext_->videoStreams().front();
        // The output may still draw the subtitles of the file played before.
        if (videoRender_) {
            videoRender_->setSubtitleComposer(nullptr);
            videoRender_->setSecondarySubtitleComposer(nullptr);
        }
        if (subtitles) {
            subtitleStreams_ = subtitles->streamsOf(*formatContext_);
        }
    }
    if (!formatContext_->audioStreams().empty()) {
        audioStream_ = formatContext_->audioStreams().front();
        limitChannels();
    }
    // The outputs are looked up when the actions run, not captured, so that the synchronizer
    // holds no reference of its own to them.
    synchronizer_ = std::make_shared<MediaSynchronizer>([this] { videoRender_->present(); },
                                                        [this](const std::string& text) {
                                                            if (overlayDrawsSubtitles_) {
                                                                return;
                                                            }
                                                            subtitleRender_->setText(text);
                                                            subtitleRender_->show();
                                                        },
                                                        [this] { subtitleRender_->hide(); });
    return audioStream_ || videoStream_;
}

void MediaController::setAudioDelay(double seconds) {
    if (synchronizer_) {
        synchronizer_->setAudioDelay(static_cast<int64_t>(std::llround(seconds * 1e9)));
    }
}

void MediaController::setSubtitleDelay(double seconds) {
    subtitleDelay_ = std::llround(seconds * 1e9);
    if (synchronizer_) {
        synchronizer_->setSubtitleDelay(static_cast<int64_t>(std::llround(seconds * 1e9)));
    }
}

bool MediaController::foundNothing() const {
    return formatContext_ && !formatContext_->hasRead();
}

std::shared_ptr<FormatContext> MediaController::formatContext() {
    std::lock_guard guard(lock_);
    return formatContext_;
}

std::shared_ptr<MediaStream> MediaController::audioStream() {
    std::lock_guard guard(lock_);
    return audioStream_;
}

std::shared_ptr<MediaStream> MediaController::videoStream() {
    std::lock_guard guard(lock_);
    return videoStream_;
}

std::vector<std::shared_ptr<SubtitleStream>> MediaController::subtitleStreams() {
    std::lock_guard guard(lock_);
    return subtitleStreams_;
}

std::shared_ptr<SubtitleStream> MediaController::subtitleStream() {
    std::lock_guard guard(lock_);
    return subtitleStream_;
}

MediaController::State MediaController::state() {
    std::lock_guard guard(lock_);
    return state_;
}

// A source with more channels than the output takes is mixed down before it is handed over.
void MediaController::limitChannels() {
    if (audioRender_) {
        audioStream_->setChannelLimit(static_cast<int>(audioRender_->maximumChannels()));
    }
}

void MediaController::joinAudioStartThread() {
    if (audioStartThread_.joinable()) {
        audioStartThread_.join();
    }
}

}  // namespace lorvane
