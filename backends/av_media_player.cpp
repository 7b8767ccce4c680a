#include "backends/av_media_player.h"

#include <cmath>
#include <iostream>

#include <QImage>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "backends/gstreamer.h"
#include "backends/media_location.h"
#include "backends/player_outputs.h"
#include "backends/tight_planes.h"
#include "engine/format_context.h"
#include "engine/media_tags.h"
#include "engine/subtitle_render.h"
#include "engine/video_render.h"
#include "platform/dispatch.h"
#include "subtitles/null_subtitle_render.h"
#include "subtitles/subtitle_reader.h"
#include "text/charset.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace lorvane {

namespace {

// playbin's GstPlayFlags, which its headers do not export.
constexpr unsigned kPlayVideo = 1u << 0;
constexpr unsigned kPlayText = 1u << 2;
constexpr unsigned kPlayVisualisation = 1u << 3;
// Film pictures are progressive and our output has its own colour handling.
constexpr unsigned kPlayDeinterlace = 1u << 9;
constexpr unsigned kPlaySoftColourBalance = 1u << 10;

constexpr int kTickMilliseconds = 33;  // 30 Hz

// A sink that drops what it gets, at real-time pace.
GstElement* makeFakeSink() {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink) {
        throw std::runtime_error("P13AVMediaPlayer: no fakesink");
    }
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// Sound made by the system player goes nowhere, at real-time pace, when nobody listens.
GstElement* makeAudioSink(bool heard) {
    if (heard) {
        if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr)) {
            return sink;
        }
    }
    return makeFakeSink();
}

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

// The app sink's end: pictures from GStreamer's streaming thread into our video output.
struct AVMediaPlayer::VideoSink {
    std::shared_ptr<VideoRender> render;
    std::shared_ptr<PictureClock> clock;
    TightPlanes planes;  // streaming thread only

    void present(GstSample* sample) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstVideoInfo info;
        if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
            return;
        }
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            return;
        }
        const GstSegment* segment = gst_sample_get_segment(sample);
        if (segment && GST_BUFFER_PTS_IS_VALID(buffer)) {
            const guint64 stream =
                gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
            if (stream != GST_CLOCK_TIME_NONE) {
                *clock = static_cast<int64_t>(stream);
            }
        }
        std::array<const uint8_t*, 3> data;
        std::array<int, 3> strides;
        for (guint i = 0; i < 3; ++i) {
            data[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
            strides[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i);
        }
        const I420Picture picture =
            planes.pack(data, strides, static_cast<uint32_t>(GST_VIDEO_FRAME_WIDTH(&frame)),
                        static_cast<uint32_t>(GST_VIDEO_FRAME_HEIGHT(&frame)));
        render->draw(picture.planes[0], picture.planes[1], picture.planes[2], picture.width,
                     picture.height, picture.stride);
        render->present();
        gst_video_frame_unmap(&frame);
    }

    static GstFlowReturn onPreroll(GstAppSink* sink, gpointer data) {
        if (GstSample* sample = gst_app_sink_pull_preroll(sink)) {
            static_cast<VideoSink*>(data)->present(sample);
            gst_sample_unref(sample);
        }
        return GST_FLOW_OK;
    }

    static GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) {
            return GST_FLOW_EOS;
        }
        static_cast<VideoSink*>(data)->present(sample);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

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
                     sink = std::shared_ptr<VideoSink>(std::move(videoSink_)),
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
    if (tags_) {
        gst_tag_list_unref(tags_);
    }
}

void AVMediaPlayer::control(std::function<void(GstElement*)> work) {
    if (!pipeline_) {
        return;
    }
    // The pipeline outlives the queue: the teardown unrefs it after the queue is done.
    control_->addOperation([pipeline = pipeline_, work = std::move(work)] { work(pipeline); });
}

GstElement* AVMediaPlayer::makeVideoSink() {
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!sink) {
        return nullptr;
    }
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=I420");
    g_object_set(sink, "caps", caps, "sync", TRUE, "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &VideoSink::onPreroll;
    callbacks.new_sample = &VideoSink::onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, videoSink_.get(), nullptr);
    // Saying that we read planes at their own offsets and strides lets the decoder hand over
    // its own pictures instead of copying each one into a packed buffer.
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer) {
            GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
            if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION) {
                gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
            }
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(pad);
    return sink;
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

    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (!pipeline_) {
        throw std::runtime_error("P13AVMediaPlayer: no playbin");
    }
    gst_object_ref_sink(pipeline_);
    unsigned flags = 0;
    g_object_get(pipeline_, "flags", &flags, nullptr);
    // Our subtitle view shows the text; sound-only items decode no pictures at all, nor a
    // visualisation of the sound.
    flags &= ~(kPlayText | kPlayVisualisation | kPlayDeinterlace | kPlaySoftColourBalance);
    if (!video) {
        flags &= ~kPlayVideo;
    }
    g_object_set(pipeline_, "flags", flags, "uri", gstreamerUri(location).c_str(), "volume",
                 static_cast<gdouble>(volume_), nullptr);
    // Every kind of stream ends in a sink of ours, whatever the file turns out to hold: left to
    // itself, playbin plugs the highest-ranked real sink it finds (kmssink, DirectFB's), which
    // takes the display away from the desktop or crashes the process.
    GstElement* videoSink = nullptr;
    if (video) {
        videoSink_ = std::make_unique<VideoSink>();
        videoSink_->render = videoRender_;
        videoSink_->clock = pictureClock_;
        videoSink = makeVideoSink();
    }
    g_object_set(pipeline_, "video-sink", videoSink ? videoSink : makeFakeSink(), "audio-sink",
                 makeAudioSink(outputs_->isSoundHeard()), "text-sink", makeFakeSink(), nullptr);

    // The stored audio track is chosen while the streams appear, before anything flows: a switch
    // after the preroll followed by the resume seek deadlocks playbin (a flushing seek against a
    // selector pad blocked in an allocation query).
    if (video && file->audioTrack > 0) {
        g_signal_connect(
            pipeline_, "audio-changed", G_CALLBACK(+[](GstElement* playbin, gpointer data) {
                const gint wanted = GPOINTER_TO_INT(data);
                gint count = 0;
                gint current = -1;
                g_object_get(playbin, "n-audio", &count, "current-audio", &current, nullptr);
                if (wanted < count && current != wanted) {
                    g_object_set(playbin, "current-audio", wanted, nullptr);
                }
            }),
            GINT_TO_POINTER(file->audioTrack));
    }

    // Bus messages come on streaming threads; each is handed to the main thread, where this
    // object may be gone by then.
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer data) {
            const auto self = *static_cast<std::weak_ptr<AVMediaPlayer>*>(data);
            gst_message_ref(message);
            runOnMain([self, message] {
                if (const auto player = self.lock()) {
                    player->handleMessage(message);
                }
                gst_message_unref(message);
            });
            return GST_BUS_DROP;
        },
        new std::weak_ptr<AVMediaPlayer>(weak_from_this()),
        [](gpointer data) { delete static_cast<std::weak_ptr<AVMediaPlayer>*>(data); });
    gst_object_unref(bus);

    // The container as FFmpeg reads it, for track numbers, chapters and CUE tracks; a file it
    // cannot open still plays.
    loadingQueue_.addOperation([this, location, video, self = weak_from_this()] {
        av_log_set_level(AV_LOG_QUIET);
        auto context =
            FormatContext::open(location, [closing = closing_] { return closing->load(); });
        // Subtitles are shown over pictures only; the reader keeps a view of the file of its own.
        std::shared_ptr<SubtitleReader> reader;
        if (video && context && context->findStreams() && !context->videoStreams().empty()) {
            reader = SubtitleReader::create(location, subtitleRender_,
                                            [closing = closing_] { return closing->load(); });
        }
        {
            std::lock_guard guard(formatLock_);
            formatContext_ = std::move(context);
        }
        runOnMain([self, reader] {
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

void AVMediaPlayer::reportLoadOutcome(bool loaded) {
    if (outcomeReported_) {
        return;
    }
    outcomeReported_ = true;
    loaded_ = loaded;
    if (loaded) {
        gint64 length = 0;
        if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &length) && length > 0) {
            // Under a second counts as no length, as everywhere else.
            duration_ = length < GST_SECOND ? 0.0 : static_cast<double>(length) / GST_SECOND;
        }
    }
    if (delegate_) {
        if (loaded) {
            delegate_->mediaPlayerFileLoaded();
        } else {
            delegate_->mediaPlayerLoadingFailed();
        }
    }
}

void AVMediaPlayer::handleMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline_)) {
                break;
            }
            if (!prerolled_) {
                prerolled();
            } else if (seeking_) {
                seekCompleted();
            }
            break;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            const std::string text = error ? error->message : "";
            g_clear_error(&error);
            if (!outcomeReported_) {
                reportLoadOutcome(false);
            } else if (loaded_ && !finished_ && !failed_) {
                std::cerr << "P13AVMediaPlayer: playback failed(" << text << ")" << std::endl;
                seeking_ = false;
                seekRequest_.reset();
                failed_ = true;
                playing_ = false;
                stopTicking();
                hideSubtitle();
                // A failure, not the end: the place reached stays and nothing steps on by itself.
                if (delegate_) {
                    delegate_->mediaPlayerLoadingFailed();
                }
            }
            break;
        }
        case GST_MESSAGE_EOS:
            if (!failed_) {
                finish();
            }
            break;
        case GST_MESSAGE_TAG: {
            GstTagList* list = nullptr;
            gst_message_parse_tag(message, &list);
            if (list) {
                // The first value of a tag wins: the container's come before the decoders'.
                GstTagList* merged = gst_tag_list_merge(tags_, list, GST_TAG_MERGE_KEEP);
                if (tags_) {
                    gst_tag_list_unref(tags_);
                }
                tags_ = merged;
                gst_tag_list_unref(list);
            }
            break;
        }
        default:
            break;
    }
}

void AVMediaPlayer::prerolled() {
    prerolled_ = true;
    if (containerRead_) {
        reportLoadOutcome(true);
    }
    // A position asked for before the file could seek.
    if (seekRequest_) {
        const double fraction = *seekRequest_;
        seekRequest_.reset();
        startSeek(fraction);
    }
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

double AVMediaPlayer::position() {
    if (duration_ <= 0) {
        return 0;
    }
    if (finished_) {
        return 1.0;
    }
    if (failed_) {
        return reached_;
    }
    if (seeking_) {
        return seekTarget_;
    }
    return safeFraction(static_cast<double>(positionNanoseconds()) / GST_SECOND / duration_);
}

void AVMediaPlayer::setPosition(double fraction) {
    if (!prerolled_ || seeking_) {
        // Only the newest request waits.
        seekRequest_ = fraction;
        return;
    }
    startSeek(fraction);
}

// The seek is sent from the control thread: a flushing seek waits for every streaming thread to
// let go of its stream, which may take as long as a picture takes to draw or a network source
// to answer. It completes with the pipeline's ASYNC_DONE, or here when it could not be sent.
void AVMediaPlayer::startSeek(double fraction) {
    hideSubtitle();
    fraction = safeFraction(fraction);
    seekTarget_ = fraction;
    seeking_ = true;
    const int number = ++seekNumber_;
    const bool wasFinished = finished_;
    if (finished_) {
        // Away from the end the file plays on, if it was playing.
        finished_ = false;
        if (playing_) {
            timer_.start();
            if (subtitleReader_) {
                subtitleReader_->start();
            }
        }
    }
    const auto target = static_cast<gint64>(fraction * duration_ * GST_SECOND);
    control([self = weak_from_this(), target, number, wasFinished](GstElement* pipeline) {
        if (gst_element_seek_simple(
                pipeline, GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), target)) {
            return;
        }
        runOnMain([self, number, wasFinished] {
            if (const auto player = self.lock()) {
                player->seekRefused(number, wasFinished);
            }
        });
    });
}

void AVMediaPlayer::seekRefused(int number, bool wasFinished) {
    if (!seeking_ || number != seekNumber_) {
        return;
    }
    seeking_ = false;
    if (wasFinished) {
        // Still at the end.
        finished_ = true;
        stopTicking();
    }
    // Nothing moves: say where it stays.
    seekSettled();
}

void AVMediaPlayer::seekCompleted() {
    seeking_ = false;
    if (subtitleReader_) {
        subtitleReader_->seek(seekTarget_);
    }
    seekSettled();
}

void AVMediaPlayer::seekSettled() {
    if (delegate_) {
        delegate_->mediaPlayerSetPositionFeedback(position());
    }
    if (seekRequest_) {
        const double next = *seekRequest_;
        seekRequest_.reset();
        startSeek(next);
    }
}

void AVMediaPlayer::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    stopTicking();
    hideSubtitle();
    if (delegate_) {
        delegate_->mediaPlayerPositionChanged(1.0, true);
    }
    reportState(2);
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
    // While a seek runs the clock is not yet where the reader will be.
    if (subtitleReader_ && !seeking_) {
        if (hideSubtitleTime_ != 0 && now >= hideSubtitleTime_) {
            hideSubtitle();
        }
        int64_t hide = 0;
        std::string text;
        if (subtitleReader_->take(now, hide, text)) {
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

void AVMediaPlayer::setFullscreen(bool fullscreen) {
    if (fullscreen == outputs_->isFill()) {
        return;
    }
    outputs_->setFill(fullscreen);
    redraw();
}

bool AVMediaPlayer::isFullscreen() {
    return outputs_->isFill();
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
    if (running) {
        subtitleReader_->start();
    }
}

std::vector<std::string> AVMediaPlayer::subtitleStreams() {
    return subtitleReader_ ? subtitleReader_->subtitleStreams() : std::vector<std::string>{};
}

// The container's own words on its audio tracks, as FFmpeg reads them, when it lists as many as
// GStreamer plays.
std::vector<StreamDescription> AVMediaPlayer::audioTrackDescriptions() {
    const unsigned count = audioTrackCount();
    std::vector<StreamDescription> descriptions;
    std::lock_guard guard(formatLock_);
    if (!formatContext_) {
        return descriptions;
    }
    const AVFormatContext* container = formatContext_->context();
    for (unsigned i = 0; i < container->nb_streams; ++i) {
        const AVStream* stream = container->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            descriptions.push_back(describeStream(stream));
        }
    }
    if (descriptions.size() != count) {
        descriptions.clear();
    }
    return descriptions;
}

std::vector<StreamDescription> AVMediaPlayer::subtitleStreamDescriptions() {
    return subtitleReader_ ? subtitleReader_->subtitleStreamDescriptions()
                           : std::vector<StreamDescription>{};
}

bool AVMediaPlayer::hasCueSheet() {
    std::lock_guard guard(formatLock_);
    return formatContext_ && lorvane::hasCueSheet(*formatContext_);
}

std::vector<CueTrack> AVMediaPlayer::cueSheet() {
    std::lock_guard guard(formatLock_);
    std::vector<CueTrack> tracks;
    if (formatContext_) {
        for (const auto& entry : cueTracks(*formatContext_)) {
            tracks.push_back({entry.title, entry.start});
        }
    }
    return tracks;
}

std::vector<Chapter> AVMediaPlayer::chapters() {
    std::lock_guard guard(formatLock_);
    return formatContext_ ? chapterList(*formatContext_) : std::vector<Chapter>{};
}

bool AVMediaPlayer::hasChapters() {
    std::lock_guard guard(formatLock_);
    return formatContext_ && formatContext_->context()->nb_chapters > 0;
}

// Kept for the pipeline made later when the file is not open yet.
void AVMediaPlayer::setVolume(float volume) {
    volume_ = volume;
    control([volume](GstElement* pipeline) {
        g_object_set(pipeline, "volume", static_cast<gdouble>(volume), nullptr);
    });
}

std::optional<std::string> AVMediaPlayer::tagText(const char* tag) {
    const gchar* value = nullptr;
    if (!tags_ || !gst_tag_list_peek_string_index(tags_, tag, 0, &value) || !value) {
        return std::nullopt;
    }
    // GStreamer, like FFmpeg, reads the legacy bytes of old ID3 tags as Latin-1.
    return nonEmpty(tagTextToUTF8(value));
}

std::optional<Image> AVMediaPlayer::coverImage() {
    if (!tags_) {
        return std::nullopt;
    }
    for (const char* tag : {GST_TAG_IMAGE, GST_TAG_PREVIEW_IMAGE}) {
        GstSample* sample = nullptr;
        if (!gst_tag_list_get_sample_index(tags_, tag, 0, &sample)) {
            continue;
        }
        QImage picture;
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            picture.loadFromData(map.data, static_cast<int>(map.size));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        if (picture.isNull()) {
            continue;
        }
        picture = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        Image image;
        image.width = picture.width();
        image.height = picture.height();
        image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
        for (int row = 0; row < image.height; ++row) {
            std::copy_n(picture.constScanLine(row), static_cast<std::size_t>(image.width) * 4,
                        image.rgba.begin() + static_cast<std::ptrdiff_t>(row) * image.width * 4);
        }
        return image;
    }
    return std::nullopt;
}

std::optional<std::string> AVMediaPlayer::lyrics() {
    return tagText(GST_TAG_LYRICS);
}

std::optional<std::string> AVMediaPlayer::title() {
    return tagText(GST_TAG_TITLE);
}

std::optional<std::string> AVMediaPlayer::album() {
    return tagText(GST_TAG_ALBUM);
}

std::optional<std::string> AVMediaPlayer::artist() {
    return tagText(GST_TAG_ARTIST);
}

int AVMediaPlayer::track() {
    std::lock_guard guard(formatLock_);
    return formatContext_ ? trackNumber(*formatContext_) : 0;
}

int AVMediaPlayer::trackCount() {
    std::lock_guard guard(formatLock_);
    return formatContext_ ? lorvane::trackCount(*formatContext_) : 0;
}

}  // namespace lorvane
