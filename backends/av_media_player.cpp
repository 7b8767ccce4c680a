#include "backends/av_media_player.h"

#include <cmath>
#include <iostream>
#include <utility>

#include <gst/gst.h>

#include "backends/app_sink_bridge.h"
#include "backends/deinterlace_choice.h"
#include "backends/gstreamer.h"
#include "backends/media_location.h"
#include "backends/playbin_pipeline.h"
#include "backends/player_outputs.h"
#include "engine/subtitle_render.h"
#include "engine/video_render.h"
#include "platform/dispatch.h"
#include "subtitles/null_subtitle_render.h"
#include "subtitles/subtitle_reader.h"
#include "text/charset.h"

namespace lorvane {

namespace {

constexpr int kTickMilliseconds = 33;  // 30 Hz

}  // namespace

std::shared_ptr<AVMediaPlayer> AVMediaPlayer::create(std::shared_ptr<PlayerOutputs> outputs) {
    return std::shared_ptr<AVMediaPlayer>(new AVMediaPlayer(std::move(outputs)));
}

AVMediaPlayer::AVMediaPlayer(std::shared_ptr<PlayerOutputs> outputs)
    : outputs_(std::move(outputs)) {
    if (!initGStreamer()) {
        throw std::runtime_error("P13AVMediaPlayer: GStreamer is not available");
    }
    timer_.setInterval(kTickMilliseconds);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

AVMediaPlayer::~AVMediaPlayer() {
    timer_.stop();
    // An open of a silent network address may still block the queue: make it give up.
    *closing_ = true;
    loadingQueue_.cancelAllOperations();
    loadingQueue_.waitUntilAllOperationsAreFinished();
    // The pipeline goes down without the main thread: what was asked and has not started is
    // dropped, the running operation ends, then the state change to NULL joins the streaming
    // threads, so the app sink's callbacks and the bus handler are over before the video sink
    // goes. What the handler still posts finds this object gone.
    control_->cancelAllOperations();
    runInBackground([control = std::shared_ptr<OperationQueue>(std::move(control_)),
                     sink = std::shared_ptr<AppSinkBridge>(std::move(videoSink_)),
                     pipeline = pipeline_]() mutable {
        control.reset();
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            GstBus* bus = gst_element_get_bus(pipeline);
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
            gst_object_unref(pipeline);
        }
        sink.reset();
    });
}

void AVMediaPlayer::control(std::function<void(GstElement*)> work) {
    if (!pipeline_) {
        return;
    }
    // The pipeline outlives the queue: the teardown unrefs it after the queue is done.
    control_->addOperation([pipeline = pipeline_, work = std::move(work)] { work(pipeline); });
}

void AVMediaPlayer::openMediaFile(const std::shared_ptr<MediaFile>& file) {
    mediaType_ = file->mediaType;
    const bool video = mediaType_ == MediaTypeVideo;
    if (video) {
        videoRender_ = createReportedVideoRender(*outputs_);
        subtitleRender_ = outputs_->createSubtitleRender();
    } else {
        subtitleRender_ = std::make_shared<NullSubtitleRender>();
    }
    const std::string location = mediaLocation(file->filename, resolver_);
    location_ = video ? location : std::string();

    PlaybinSettings settings;
    settings.uri = gstreamerUri(location);
    settings.video = video;
    if (video) {
        videoSink_ = std::make_unique<AppSinkBridge>(videoRender_, pictureClock_);
        videoSink_->shareSubtitleDelay(subtitleDelay_);
        settings.videoSink = videoSink_->makeSink();
    }
    settings.soundHeard = outputs_->isSoundHeard();
    settings.volume = parameters_.volume;
    settings.avOffset = -std::llround(parameters_.audioDelay * GST_SECOND);
    settings.audioTrack = video ? file->audioTrack : 0;
    settings.deinterlacing = deinterlacingFor(deinterlacing_);
    pipeline_ = makePlaybin(settings);

    watchBus();

    // The container as FFmpeg reads it, for track numbers, chapters and CUE tracks; a file it
    // cannot open still plays.
    loadingQueue_.addOperation([this, location, video, self = weak_from_this()] {
        auto opened = ContainerDetails::open(location, video, subtitleRender_,
                                             [closing = closing_] { return closing->load(); });
        container_.set(std::move(opened.context));
        runOnMain([self, reader = std::move(opened.subtitles)] {
            if (const auto player = self.lock()) {
                player->subtitleReader_ = reader;
                player->containerRead_ = true;
                if (player->prerolled_) {
                    player->reportLoadOutcome(true);
                }
            }
        });
    });

    control([self = weak_from_this()](GstElement* pipeline) {
        if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
            // The bus has the reason; say so even when it has none.
            runOnMain([self] {
                if (const auto player = self.lock()) {
                    player->reportLoadOutcome(false);
                }
            });
        }
    });
}

bool AVMediaPlayer::isPlaying() {
    return playing_ && !finished_;
}

void AVMediaPlayer::play() {
    if (!pipeline_) {
        return;
    }
    playing_ = true;
    if (!finished_) {
        timer_.start();
        if (subtitleReader_) {
            subtitleReader_->start();
        }
    }
    control([](GstElement* pipeline) { gst_element_set_state(pipeline, GST_STATE_PLAYING); });
    reportState(0);
}

void AVMediaPlayer::pause() {
    // After the end nothing plays that could pause, as with the engine.
    const bool report = !finished_;
    pauseWithoutStateChangeEvent();
    if (report) {
        reportState(1);
    }
}

// Queued behind what the main thread has to do now, as the engine's reports are: a play asked
// for inside the loaded message is reported after it.
void AVMediaPlayer::reportState(int state) {
    runOnMain([self = weak_from_this(), state] {
        const auto player = self.lock();
        if (player && player->delegate_) {
            player->delegate_->mediaPlayerStateChanged(state);
        }
    });
}

void AVMediaPlayer::pauseWithoutStateChangeEvent() {
    if (!pipeline_) {
        return;
    }
    playing_ = false;
    stopTicking();
    control([](GstElement* pipeline) { gst_element_set_state(pipeline, GST_STATE_PAUSED); });
}

void AVMediaPlayer::stopTicking() {
    timer_.stop();
    if (subtitleReader_) {
        subtitleReader_->stop();
    }
}

void AVMediaPlayer::hideSubtitle() {
    if (subtitleRender_) {
        subtitleRender_->hide();
    }
    hideSubtitleTime_ = 0;
}

int64_t AVMediaPlayer::positionNanoseconds() {
    gint64 now = 0;
    if (!pipeline_ || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &now) || now < 0) {
        return 0;
    }
    return now;
}

void AVMediaPlayer::tick() {
    const int64_t now = positionNanoseconds();
    // Until a seek lands the pipeline still tells where it was.
    const double fraction = seeking_        ? seekTarget_
                            : duration_ > 0 ? static_cast<double>(now) / GST_SECOND / duration_
                                            : 0.0;
    reached_ = safeFraction(fraction);
    if (delegate_) {
        delegate_->mediaPlayerPositionChanged(reached_, true);
    }
    // The loop's end reached: back to its start, as a seek at this speed.
    if (parameters_.loopStart && parameters_.loopEnd && !seeking_ && duration_ > 0 &&
        now >= std::llround(*parameters_.loopEnd * GST_SECOND)) {
        setPosition(*parameters_.loopStart / duration_);
        return;
    }
    // While a seek runs the clock is not yet where the reader will be. Subtitles that come later
    // are due when the pictures are that much further.
    if (subtitleReader_ && !seeking_) {
        const int64_t subtitleTime =
            now - static_cast<int64_t>(std::llround(parameters_.subtitleDelay * GST_SECOND));
        if (hideSubtitleTime_ != 0 && subtitleTime >= hideSubtitleTime_) {
            hideSubtitle();
        }
        int64_t hide = 0;
        std::string text;
        // A track the video output draws itself is not shown as text as well.
        if (subtitleReader_->take(subtitleTime, hide, text) && !overlayDrawsSubtitles_) {
            hideSubtitleTime_ = hide;
            subtitleRender_->setText(text);
            subtitleRender_->show();
        }
    }
}

void AVMediaPlayer::redraw() {
    // All-null planes redraw the current picture with the new geometry.
    if (videoRender_ && !isPlaying()) {
        videoRender_->draw(nullptr, nullptr, nullptr, 0, 0, 0);
        videoRender_->present();
    }
}

void AVMediaPlayer::updateScreenSize(int width, int height) {
    outputs_->setViewSize(width, height);
    redraw();
}

unsigned AVMediaPlayer::audioTrackCount() {
    gint count = 0;
    if (pipeline_) {
        g_object_get(pipeline_, "n-audio", &count, nullptr);
    }
    return count > 0 ? static_cast<unsigned>(count) : 0;
}

unsigned AVMediaPlayer::currentAudioTrack() {
    // The change may still wait for the control thread.
    if (audioTrack_) {
        return *audioTrack_;
    }
    gint current = -1;
    if (pipeline_) {
        g_object_get(pipeline_, "current-audio", &current, nullptr);
    }
    return current >= 0 ? static_cast<unsigned>(current) : audioTrackCount();
}

void AVMediaPlayer::setCurrentAudioTrack(unsigned index) {
    // Choosing the track that plays already changes nothing (the stored one was chosen early).
    if (pipeline_ && index < audioTrackCount() && index != currentAudioTrack()) {
        audioTrack_ = index;
        control([index](GstElement* pipeline) {
            g_object_set(pipeline, "current-audio", static_cast<gint>(index), nullptr);
        });
    }
}

int AVMediaPlayer::currentSubtitleStream() {
    return subtitleReader_ ? subtitleReader_->currentSubtitleStream() : -1;
}

void AVMediaPlayer::setCurrentSubtitleStream(int index) {
    if (!subtitleReader_) {
        return;
    }
    // The reader changes streams only while stopped.
    const bool running = timer_.isActive();
    if (running) {
        subtitleReader_->stop();
    }
    hideSubtitle();
    subtitleReader_->setCurrentSubtitleStream(index, position());
    const auto composer = subtitleReader_->currentComposer();
    overlayDrawsSubtitles_ =
        videoRender_ && videoRender_->setSubtitleComposer(composer) && composer;
    // Chosen as the current track, the secondary one is no longer drawn at the top.
    if (videoRender_ && subtitleReader_->secondarySubtitleStream() < 0) {
        videoRender_->setSecondarySubtitleComposer(nullptr);
    }
    if (running) {
        subtitleReader_->start();
    }
}

int AVMediaPlayer::secondarySubtitleStream() {
    return subtitleReader_ ? subtitleReader_->secondarySubtitleStream() : -1;
}

void AVMediaPlayer::setSecondarySubtitleStream(int index) {
    if (!subtitleReader_) {
        return;
    }
    const bool running = timer_.isActive();
    if (running) {
        subtitleReader_->stop();
    }
    const auto composer = subtitleReader_->setSecondarySubtitleStream(index, position());
    if (videoRender_) {
        videoRender_->setSecondarySubtitleComposer(composer);
    }
    if (running) {
        subtitleReader_->start();
    }
}

void AVMediaPlayer::addSubtitleFile(const std::string& path) {
    // A film without subtitles of its own has no reader yet: one is made for the added file.
    if (!subtitleReader_ && containerRead_ && !location_.empty()) {
        subtitleReader_ = SubtitleReader::create(location_, subtitleRender_);
    }
    if (!subtitleReader_) {
        return;
    }
    if (const int first = subtitleReader_->addFile(path); first >= 0) {
        setCurrentSubtitleStream(first);
    }
}

std::vector<std::string> AVMediaPlayer::subtitleStreams() {
    return subtitleReader_ ? subtitleReader_->subtitleStreams() : std::vector<std::string>{};
}

std::vector<StreamDescription> AVMediaPlayer::audioTrackDescriptions() {
    return container_.audioTrackDescriptions(audioTrackCount());
}

std::vector<StreamDescription> AVMediaPlayer::subtitleStreamDescriptions() {
    return subtitleReader_ ? subtitleReader_->subtitleStreamDescriptions()
                           : std::vector<StreamDescription>{};
}

bool AVMediaPlayer::hasCueSheet() {
    return container_.hasCueSheet();
}

std::vector<CueTrack> AVMediaPlayer::cueSheet() {
    return container_.cueSheet();
}

std::vector<Chapter> AVMediaPlayer::chapters() {
    return container_.chapters();
}

bool AVMediaPlayer::hasChapters() {
    return container_.hasChapters();
}

// Kept for the pipeline made later when the file is not open yet.
void AVMediaPlayer::setParameters(const PlaybackParameters& parameters) {
    const PlaybackParameters before = std::exchange(parameters_, parameters);
    subtitleDelay_->store(std::llround(parameters.subtitleDelay * GST_SECOND));
    if (parameters.volume != before.volume) {
        control([volume = parameters.volume](GstElement* pipeline) {
            g_object_set(pipeline, "volume", static_cast<gdouble>(volume), nullptr);
        });
    }
    if (parameters.fill != outputs_->isFill()) {
        outputs_->setFill(parameters.fill);
        redraw();
    }
    // playbin's offset holds the pictures back when positive: the sound's delay is its opposite.
    if (parameters.audioDelay != before.audioDelay) {
        control([offset = -std::llround(parameters.audioDelay * GST_SECOND)](GstElement* pipeline) {
            g_object_set(pipeline, "av-offset", static_cast<gint64>(offset), nullptr);
        });
    }
    // A new speed is a seek to the place reached at that rate; before the first preroll the
    // resume seek carries it, and during a seek the one that follows it.
    if (parameters.speed != before.speed && prerolled_) {
        setPosition(seeking_ ? seekRequest_.value_or(seekTarget_) : position());
    }
}

std::optional<Image> AVMediaPlayer::coverImage() {
    return tags_.cover();
}

std::optional<std::string> AVMediaPlayer::lyrics() {
    return tags_.lyrics();
}

std::optional<std::string> AVMediaPlayer::title() {
    return tags_.title();
}

std::optional<std::string> AVMediaPlayer::album() {
    return tags_.album();
}

std::optional<std::string> AVMediaPlayer::artist() {
    return tags_.artist();
}

int AVMediaPlayer::track() {
    return container_.track();
}

int AVMediaPlayer::trackCount() {
    return container_.trackCount();
}

}  // namespace lorvane
