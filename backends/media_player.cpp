/*
 * Runs one file's playback engine behind a serial queue. Opening makes the outputs on the caller's
 * thread, then a queued operation builds and publishes the engine, and later commands line up
 * behind it. The getters take a shared reference to the engine under a lock and give zero, empty
 * or -1 answers until it is published. Reports go the other way: the engine's callbacks post to
 * the main thread, hold the bridge weakly and lapse once it or its delegate is gone. A shared
 * block of flags carries settings made before the engine exists.
 */
#include "backends/media_player.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <utility>

#include "backends/deinterlace_choice.h"
#include "backends/media_location.h"
#include "backends/player_outputs.h"
#include "engine/audio_render.h"
#include "engine/format_context.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "engine/subtitle_render.h"
#include "engine/subtitle_stream.h"
#include "engine/video_render.h"
#include "library/thumbnail.h"
#include "output/null_video_render.h"
#include "platform/dispatch.h"
#include "subtitles/null_subtitle_render.h"
#include "subtitles/subtitle_tracks.h"
#include "text/charset.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace lorvane {

namespace {

// One lock for the engine messages of every bridge, so their lines never mix.
std::mutex& logLock() {
    static std::mutex lock;
    return lock;
}

// Turns an empty tag text into no value, so that callers see one form of absence.
std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

// make_shared could not reach the private constructor. Ownership by a shared_ptr is required,
// because weak_from_this, on which the reports rely, yields nothing without it.
std::shared_ptr<MediaPlayer> MediaPlayer::create(std::shared_ptr<PlayerOutputs> outputs) {
    return std::shared_ptr<MediaPlayer>(new MediaPlayer(std::move(outputs)));
}

MediaPlayer::MediaPlayer(std::shared_ptr<PlayerOutputs> outputs) : outputs_(std::move(outputs)) {}

MediaPlayer::~MediaPlayer() {
    // An open of a silent network address may still block the queue: make it give up.
    flags_->closing = true;
    // Cancelling first leaves just the running operation to wait for. The wait is needed because
    // operations hold a plain this and use the members.
    mediaControllerQueue_.cancelAllOperations();
    mediaControllerQueue_.waitUntilAllOperationsAreFinished();
    if (engineObserver_) {
        // The pause comes before the null report, since the observer may read the engine until it
        // is told of its end.
        if (const auto controller = mediaController()) {
            controller->pause();
        }
        engineObserver_(nullptr);
    }
    // The members go next in reverse order: the engine, then the audio and video outputs.
}

// Makes the outputs, then queues the load with copies of the path, the parameters and the
// deinterlacing mode, so the queue does not read members that the main thread may change
// meanwhile. Equalizer and volume go straight to the audio output and do not wait for the engine.
void MediaPlayer::openMediaFile(const std::shared_ptr<MediaFile>& file) {
    mediaType_ = file->mediaType;
    audioRender_ = outputs_->createAudioRender();
    audioRender_->setEqualizerGains(parameters_.equalizerGains);
    audioRender_->setVolume(parameters_.volume);
    if (mediaType_ == MediaTypeVideo) {
        videoRender_ = createReportedVideoRender(*outputs_);
        subtitleRender_ = outputs_->createSubtitleRender();
    } else {
        // A file typed otherwise may still hold pictures: they go nowhere.
        videoRender_ = std::make_shared<NullVideoRender>();
        subtitleRender_ = std::make_shared<NullSubtitleRender>();
    }
    // path_ keeps the resolved place and not the key, so coverImage later looks beside the real
    // file of a library item.
    path_ = mediaLocation(file->filename, resolver_);
    // Preferences are read on the main thread.
    const Deinterlacing deinterlacing = deinterlacingFor(deinterlacing_);
    mediaControllerQueue_.addOperation(
        [this, path = path_, parameters = parameters_, deinterlacing] {
            load(path, parameters, deinterlacing);
        });
}

// The weak reference and the delegate are both looked at when the message runs, not when it is
// posted: a message still waiting when the bridge is destroyed or its delegate is reset to null is
// dropped.
void MediaPlayer::notify(std::function<void(MediaPlayerDelegate&)> message) {
    runOnMain([self = weak_from_this(), message = std::move(message)] {
        const auto player = self.lock();
        if (player && player->delegate_) {
            message(*player->delegate_);
        }
    });
}

// On the queue.
void MediaPlayer::load(const std::string& path, const PlaybackParameters& parameters,
                       Deinterlacing deinterlacing) {
    // This silences FFmpeg's own log for the whole process; the engine's lines still reach
    // standard error through onLog.
    av_log_set_level(AV_LOG_QUIET);
    const std::weak_ptr<MediaPlayer> self = weak_from_this();
    // The callbacks share ownership of the flags, so they can still read them after the bridge is
    // gone.
    const auto flags = flags_;
    auto onPosition = [self](double fraction) {
        runOnMain([self, fraction] {
            const auto player = self.lock();
            if (player && player->delegate_) {
                player->delegate_->mediaPlayerPositionChanged(safeFraction(fraction), true);
            }
        });
    };
    // Set once the engine exists; its reports come from its own threads while it lives.
    const auto engine = std::make_shared<std::atomic<const MediaController*>>(nullptr);
    auto onState = [self, flags, engine](MediaController::State state) {
        // Tested at the moment of the report, so one made during a silent pause is dropped before
        // it is posted.
        if (flags->stateChangeEventLocked) {
            return;
        }
        // The engine ends a source whose sound output fails, or that gave not one packet (an MP4
        // whose index lies past what a server lets us read), like any other: that end is a load
        // that failed.
        const MediaController* controller = *engine;
        // Worked out before posting, because the engine may be gone when the posted task runs. A
        // null pointer means the engine's constructor has not returned yet, and such an end passes
        // as an ordinary one.
        const bool failed = state == MediaController::Finished && controller &&
                            (controller->outputFailed() || controller->foundNothing());
        runOnMain([self, state, failed] {
            const auto player = self.lock();
            if (!player || !player->delegate_) {
                return;
            }
            // A failed end replaces the state change; the delegate does not get both.
            if (failed) {
                player->delegate_->mediaPlayerLoadingFailed();
            } else if (state >= 0 && state <= 2) {
                // State values outside 0 to 2 are kept back from the delegate.
                player->delegate_->mediaPlayerStateChanged(state);
            }
        });
    };
    auto onLog = [](const std::string& line) {
        std::lock_guard guard(logLock());
        std::cerr << line << std::endl;
    };
    auto controller = std::make_shared<MediaController>(path, onPosition, onState, onLog,
                                                        audioRender_, videoRender_, subtitleRender_,
                                                        [flags] { return flags->closing.load(); });
    *engine = controller.get();
    // The observer hears of the engine before it is known whether the source opened, so the
    // failure branch below has to take it back with null.
    if (engineObserver_) {
        engineObserver_(controller.get());
    }
    // After a failed open nothing is published: getters keep their empty answers, and commands
    // already queued find no engine and do nothing.
    if (!controller->isOpened()) {
        if (engineObserver_) {
            engineObserver_(nullptr);
        }
        notify([](MediaPlayerDelegate& delegate) { delegate.mediaPlayerLoadingFailed(); });
        return;
    }
    const SubtitleTracks subtitles;
    const bool loaded = controller->load(&subtitles);
    if (const auto video = loaded ? controller->videoStream() : nullptr) {
        video->setDeinterlacing(deinterlacing);
    }
    // Publishing happens even when loading failed, since the source is open and its tags can still
    // be read. It comes before the notice, so a delegate that reacts to it already finds the
    // engine.
    publish(controller, parameters);
    notify([loaded](MediaPlayerDelegate& delegate) {
        if (loaded) {
            delegate.mediaPlayerFileLoaded();
        } else {
            delegate.mediaPlayerLoadingFailed();
        }
    });
}

// The engine becomes the bridge's, set up as the parameters say, before its first play.
void MediaPlayer::publish(const std::shared_ptr<MediaController>& controller,
                          const PlaybackParameters& parameters) {
    {
        // The engine and its loudness tags change under one lock, so a reader holding it cannot
        // pair the new engine with the old tags.
        std::lock_guard guard(controllerLock_);
        mediaController_ = controller;
        const auto sound = controller->audioStream();
        replayGainTags_ = replayGainOf(sound ? sound->stream() : nullptr);
    }
    // Before the first play, so that no block is heard uncorrected.
    applyReplayGain(parameters);
    // Read once the engine is published: what was set meanwhile reached it either way.
    controller->setSpeed(flags_->speed);
    controller->setAudioDelay(flags_->audioDelay);
    controller->setSubtitleDelay(flags_->subtitleDelay);
    controller->setLoopEnd(flags_->loopEnd);
    // The jump back runs on the main thread, whichever thread reports the loop's end, and lapses
    // when the bridge is gone by then.
    controller->setLoopEndCallback([self = weak_from_this()] {
        runOnMain([self] {
            if (const auto player = self.lock()) {
                player->loopBack();
            }
        });
    });
}

// Hands out a shared reference copied under the lock, so the engine stays alive for the caller
// after the lock is released.
std::shared_ptr<MediaController> MediaPlayer::mediaController() {
    std::lock_guard guard(controllerLock_);
    return mediaController_;
}

// Work that finds no engine is dropped without a report. The kind is a label by which cancelQueued
// can withdraw operations that have not started.
void MediaPlayer::enqueue(std::function<void(MediaController&)> work, std::string kind) {
    mediaControllerQueue_.addOperation(
        [this, work = std::move(work)] {
            // Read when the operation runs: the engine may have come or gone since.
            if (const auto controller = mediaController()) {
                work(*controller);
            }
        },
        std::move(kind));
}

// Waits its turn on the queue, so a play or pause asked for just before is already counted. While
// a source is still opening, the caller is blocked until that load ends. The wait also keeps the
// local captured by reference valid.
bool MediaPlayer::isPlaying() {
    bool playing = false;
    mediaControllerQueue_.addOperationAndWait([&] {
        if (const auto controller = mediaController()) {
            playing = controller->state() == MediaController::Playing;
        }
    });
    return playing;
}

void MediaPlayer::play() {
    enqueue([](MediaController& controller) { controller.play(); });
}

void MediaPlayer::pause() {
    enqueue([](MediaController& controller) { controller.pause(); });
}

void MediaPlayer::pauseWithoutStateChangeEvent() {
    enqueue([this](MediaController& controller) {
        // Set inside the operation and not by the caller, so that commands queued earlier still
        // report their state changes.
        flags_->stateChangeEventLocked = true;
        controller.pause();
        // Cleared on the main thread, behind the state reports the pause queued there.
        runOnMain([flags = flags_] { flags->stateChangeEventLocked = false; });
    });
}

double MediaPlayer::position() {
    const auto controller = mediaController();
    return controller ? controller->position() : 0.0;
}

void MediaPlayer::setPosition(double position) {
    // Only the newest request matters.
    mediaControllerQueue_.cancelQueued("seek");
    enqueue(
        [this, position](MediaController& controller) {
            controller.seekFrame(position);
            // Read back from the engine, since the place reached may differ from the one asked
            // for.
            const double reached = safeFraction(controller.position());
            notify([reached](MediaPlayerDelegate& delegate) {
                delegate.mediaPlayerSetPositionFeedback(reached);
            });
        },
        "seek");
}

double MediaPlayer::duration() {
    const auto controller = mediaController();
    if (!controller) {
        return 0.0;
    }
    // The division turns nanoseconds into seconds: 90000000000 becomes 90.0.
    return containerDuration(controller->formatContext()->context()->duration) / 1e9;
}

// The outputs learn the size at once on the calling thread; the redraw is queued and falls away
// when there is no engine.
void MediaPlayer::updateScreenSize(int width, int height) {
    outputs_->setViewSize(width, height);
    enqueue([](MediaController& controller) { controller.redraw(); });
}

unsigned MediaPlayer::audioTrackCount() {
    const auto controller = mediaController();
    return controller ? static_cast<unsigned>(controller->formatContext()->audioStreams().size())
                      : 0;
}

// A current stream that is not in the list gives the list's size, one past the last index: 2 for a
// file with two tracks. Without an engine the answer is 0, the same as for the first track.
unsigned MediaPlayer::currentAudioTrack() {
    const auto controller = mediaController();
    if (!controller) {
        return 0;
    }
    const auto& streams = controller->formatContext()->audioStreams();
    const auto current = controller->audioStream();
    return static_cast<unsigned>(std::find(streams.begin(), streams.end(), current) -
                                 streams.begin());
}

void MediaPlayer::setCurrentAudioTrack(unsigned index) {
    // Queued behind a pause that came before, so it is not dropped as a change while playing.
    enqueue([this, index](MediaController& controller) {
        // Choosing the stream that plays already would only seek to where it is.
        if (index != currentAudioTrack()) {
            // The comparison above may run inside an operation because currentAudioTrack takes the
            // controller lock and does not wait on the queue.
            controller.setAudioStream(index);
        }
    });
}

int MediaPlayer::currentSubtitleStream() {
    const auto controller = mediaController();
    if (!controller) {
        return -1;
    }
    const auto streams = controller->subtitleStreams();
    const auto current = controller->subtitleStream();
    const auto found = std::find(streams.begin(), streams.end(), current);
    // The answer is -1 when no stream is current or the current one is not in the list, as it is
    // without an engine.
    return current && found != streams.end() ? static_cast<int>(found - streams.begin()) : -1;
}

void MediaPlayer::setCurrentSubtitleStream(int index) {
    enqueue([this, index](MediaController& controller) {
        const auto count = static_cast<int>(controller.subtitleStreams().size());
        // With two streams, -1, 0 and 1 pass and 2 is ignored; -1 selects none. The count is taken
        // when the operation runs, so a choice made during loading is checked against the loaded
        // file's streams.
        if (index != currentSubtitleStream() && index >= -1 && index < count) {
            controller.setSubtitleStream(index);
        }
    });
}

// Names keep the order of the engine's list, so a position here is the index
// setCurrentSubtitleStream takes.
std::vector<std::string> MediaPlayer::subtitleStreams() {
    std::vector<std::string> names;
    if (const auto controller = mediaController()) {
        for (const auto& stream : controller->subtitleStreams()) {
            names.push_back(stream->name());
        }
    }
    return names;
}

// Follows the same list that currentAudioTrack searches, so the two agree on indices.
std::vector<StreamDescription> MediaPlayer::audioTrackDescriptions() {
    std::vector<StreamDescription> descriptions;
    if (const auto controller = mediaController()) {
        for (const auto& stream : controller->formatContext()->audioStreams()) {
            descriptions.push_back(describeStream(stream->stream()));
        }
    }
    return descriptions;
}

std::vector<StreamDescription> MediaPlayer::subtitleStreamDescriptions() {
    std::vector<StreamDescription> descriptions;
    if (const auto controller = mediaController()) {
        for (const auto& stream : controller->subtitleStreams()) {
            descriptions.push_back(stream->description());
        }
    }
    return descriptions;
}

bool MediaPlayer::hasCueSheet() {
    const auto controller = mediaController();
    // The namespace is spelled out because the method's own name hides the free function.
    return controller && lorvane::hasCueSheet(*controller->formatContext());
}

std::vector<CueTrack> MediaPlayer::cueSheet() {
    std::vector<CueTrack> tracks;
    if (const auto controller = mediaController()) {
        for (const auto& entry : cueTracks(*controller->formatContext())) {
            tracks.push_back({entry.title, entry.start, entry.performer});
        }
    }
    return tracks;
}

std::vector<Chapter> MediaPlayer::chapters() {
    const auto controller = mediaController();
    return controller ? chapterList(*controller->formatContext()) : std::vector<Chapter>{};
}

bool MediaPlayer::hasChapters() {
    const auto controller = mediaController();
    return controller && controller->formatContext()->context()->nb_chapters > 0;
}

void MediaPlayer::setParameters(const PlaybackParameters& parameters) {
    // The old values are kept for comparison, so an unchanged volume or equalizer is not sent
    // again. Before a file is opened there is no audio output yet, and openMediaFile hands over
    // the stored values.
    const PlaybackParameters before = std::exchange(parameters_, parameters);
    if (audioRender_ && parameters.equalizerGains != before.equalizerGains) {
        audioRender_->setEqualizerGains(parameters.equalizerGains);
    }
    if (audioRender_ && parameters.volume != before.volume) {
        audioRender_->setVolume(parameters.volume);
    }
    if (parameters.replayGain != before.replayGain ||
        parameters.replayGainPreamp != before.replayGainPreamp) {
        applyReplayGain(parameters);
    }
    // The flags are stored before the engine is looked up, while publish does the reverse: engine
    // first, flags second. A speed set during loading is therefore found by publish or sent below;
    // with either order swapped it could be lost.
    flags_->speed = parameters.speed;
    flags_->audioDelay = parameters.audioDelay;
    flags_->subtitleDelay = parameters.subtitleDelay;
    // A loop needs both ends. The end goes from seconds to nanoseconds, so 12.5 becomes
    // 12500000000; INT64_MAX stands for no loop.
    flags_->loopEnd = parameters.loopStart && parameters.loopEnd
                          ? std::llround(*parameters.loopEnd * 1e9)
                          : INT64_MAX;
    if (const auto controller = mediaController()) {
        controller->setLoopEnd(flags_->loopEnd);
        controller->setSpeed(parameters.speed);
        controller->setAudioDelay(parameters.audioDelay);
        controller->setSubtitleDelay(parameters.subtitleDelay);
    }
    // Only a change of fill looks different, and only then is the paused picture drawn again.
    if (parameters.fill != outputs_->isFill()) {
        outputs_->setFill(parameters.fill);
        if (const auto controller = mediaController()) {
            controller->redraw();
        }
    }
}

// A picture embedded in the file wins. Without one, or without an engine, a file typed as audio
// falls back to image files in its folder, in the order listed; other types give nothing.
std::optional<Image> MediaPlayer::coverImage() {
    if (const auto controller = mediaController()) {
        int width = 0;
        int height = 0;
        if (const uint8_t* pixels =
                attachedPictureImage(*controller->formatContext(), width, height)) {
            Image image;
            image.width = width;
            image.height = height;
            // Four bytes a pixel, so 600 by 400 copies 960000 bytes. The width is widened first,
            // which keeps the product from overflowing int, and the copy lets the image outlive
            // the engine.
            image.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
            return image;
        }
    }
    if (mediaType_ != MediaTypeAudio) {
        return std::nullopt;
    }
    const auto folder = std::filesystem::path(path_).parent_path();
    for (const char* name : {"Cover.jpg", "cover.jpg", "Front.jpg", "front.jpg"}) {
        // Opening a missing file would say so on standard error.
        std::error_code error;
        if (!std::filesystem::is_regular_file(folder / name, error)) {
            continue;
        }
        // A file that exists but gives no image lets the search go on to the next name.
        if (auto image = loadImageFile((folder / name).string())) {
            return image;
        }
    }
    return std::nullopt;
}

std::optional<std::string> MediaPlayer::lyrics() {
    const auto controller = mediaController();
    if (!controller) {
        return std::nullopt;
    }
    const auto* tag = findTag(*controller->formatContext(), "lyrics", AVMEDIA_TYPE_AUDIO);
    // The emptiness test follows the conversion to UTF-8, so a tag without text counts as no
    // lyrics.
    return tag ? nonEmpty(convertToUTF8(tag->value, "")) : std::nullopt;
}

// A missing engine and an empty tag give the same answer, no value; album and artist work alike.
std::optional<std::string> MediaPlayer::title() {
    const auto controller = mediaController();
    return controller ? nonEmpty(titleTag(*controller->formatContext())) : std::nullopt;
}

std::optional<std::string> MediaPlayer::album() {
    const auto controller = mediaController();
    return controller ? nonEmpty(albumTag(*controller->formatContext())) : std::nullopt;
}

std::optional<std::string> MediaPlayer::artist() {
    const auto controller = mediaController();
    return controller ? nonEmpty(artistTag(*controller->formatContext())) : std::nullopt;
}

// 0 is also the answer before the engine is published, so it must not be taken as final while
// loading.
int MediaPlayer::track() {
    const auto controller = mediaController();
    return controller ? trackNumber(*controller->formatContext()) : 0;
}

int MediaPlayer::trackCount() {
    const auto controller = mediaController();
    // Qualified for the same reason as in hasCueSheet: unqualified, the name would find this
    // method.
    return controller ? lorvane::trackCount(*controller->formatContext()) : 0;
}

}  // namespace lorvane
