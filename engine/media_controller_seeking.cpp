// Seeking and stream switching of MediaController.
#include <cmath>

#include "engine/diagnostics.h"
#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "engine/media_synchronizer.h"
#include "engine/packet.h"
#include "engine/seek_reader.h"
#include "engine/sound_edges.h"
#include "engine/subtitle_render.h"
#include "engine/subtitle_stream.h"
#include "engine/video_render.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace lorvane {

namespace {

// How far past its first packet a stream may be and still count as just begun: a few pictures
// or blocks, less than any seek overshoot worth correcting.
constexpr int64_t kStartTolerance = 100'000'000;

// The time of a stream's first packet (ns; 0 when unknown or before zero).
int64_t streamStart(const MediaStream& stream) {
    const AVStream* info = stream.stream();
    return info->start_time == AV_NOPTS_VALUE
               ? 0
               : timestampToNanoseconds(info->start_time, info->time_base);
}

// Learns from a packet of the sound where it starts: from the packet's time, or else by decoding
// a copy. The decoder stays untouched by the first (a flush after a trial decode costs Opus its
// first block) and starts over after the second, so playback decodes the packets whole. False
// while still unknown.
bool learnSoundStart(MediaStream& sound, const Packet& packet) {
    const AVPacket* input = packet.get();
    const int64_t stamp = input->dts != AV_NOPTS_VALUE ? input->dts : input->pts;
    if (stamp != AV_NOPTS_VALUE) {
        sound.setPosition(timestampToNanoseconds(stamp, sound.stream()->time_base));
        return true;
    }
    auto probe = Packet::copy(packet);
    bool error = false;
    if (!sound.decodeAudio(*probe, error)) {
        return false;
    }
    avcodec_flush_buffers(sound.codecContext());
    return true;
}

}  // namespace

int seekFlags(int64_t target, int64_t current) {
    return target >= current ? AVSEEK_FLAG_FRAME : AVSEEK_FLAG_FRAME | AVSEEK_FLAG_BACKWARD;
}

void MediaController::seekFrame(double fraction) {
    std::lock_guard guard(lock_);
    unlockedSeekFrame(fraction);
}

void MediaController::unlockedSeekFrame(double fraction, bool atOrBefore) {
    if (state_ == Playing || !formatContext_) {
        return;
    }
    fraction = std::min(fraction, 1.0);
    // Not a number (a position over a zero duration) means the start.
    if (std::isnan(fraction)) {
        fraction = 0;
    }
    {
        std::lock_guard videoGuard(videoQueue_.lock());
        videoQueue_.clear();
    }
    {
        std::lock_guard audioGuard(audioQueue_.lock());
        audioQueue_.clear();
    }
    if (subtitleRender_) {
        subtitleRender_->hide();
    }
    if (synchronizer_) {
        synchronizer_->forgetSubtitle();
    }
    // Whatever a pause kept back belongs to the old place.
    pendingSubtitle_.reset();
    refusedPacket_.reset();
    decodingAudio_.reset();
    refusedBlock_.reset();
    tempo_.reset();
    refusedPicture_.reset();
    interruptedPresent_ = false;
    videoHandOver_.reset();
    audioHandOver_.reset();
    if (videoStream_) {
        avcodec_flush_buffers(videoStream_->codecContext());
    }
    if (audioStream_) {
        avcodec_flush_buffers(audioStream_->codecContext());
    }
    const auto duration = containerDuration(formatContext_->context()->duration);
    const auto target = static_cast<int64_t>(fraction * static_cast<double>(duration));
    const int64_t current = unlockedPositionNanoseconds();
    AVFormatContext* context = formatContext_->context();
    const int flags = atOrBefore ? AVSEEK_FLAG_BACKWARD : seekFlags(target, current);
    // Past the end of the pictures the container's own choice (the pictures) finds no place:
    // the sound's stream may.
    const auto seekBySound = [&] {
        if (!audioStream_) {
            return false;
        }
        const AVStream* sound = audioStream_->stream();
        return av_seek_frame(context, sound->index,
                             av_rescale_q(target / 1000, AV_TIME_BASE_Q, sound->time_base),
                             flags) >= 0;
    };
    // Nothing read yet: the reader is at the start already, priming packets included.
    const bool atStart = target == 0 && formatContext_->atStart();
    if (!atStart && !(target == 0 && seekToTheStart()) &&
        av_seek_frame(context, -1, target / 1000, flags) < 0 && !seekBySound()) {
        writeDiagnostic("seekFrame failed");
    }
    if (!atStart) {
        formatContext_->noteSeek();
    }
    if (subtitleStream_) {
        subtitleStream_->resetQueue();
    }
    primeAfterSeek(atOrBefore);
}

// Seeks the stream that starts first to its first packet. A seek by the pictures' key picture
// would skip what comes before it: Matroska drops the sound blocks before the first one (the
// sound's first block, where it starts a few ms before the pictures).
bool MediaController::seekToTheStart() {
    const AVStream* first = nullptr;
    for (const auto& stream : {videoStream_, audioStream_}) {
        if (!stream || stream->stream()->start_time == AV_NOPTS_VALUE) {
            continue;
        }
        const AVStream* info = stream->stream();
        if (!first || av_compare_ts(info->start_time, info->time_base, first->start_time,
                                    first->time_base) < 0) {
            first = info;
        }
    }
    return first && av_seek_frame(
                        formatContext_->context(), first->index,
                        startSeekTimestamp(*first, formatContext_->earliestTimestamp(first->index)),
                        AVSEEK_FLAG_BACKWARD) >= 0;
}

// Reads from the new place until both streams have something decoded, brings the one that lags
// up to the other, shows the picture and queues what was read ahead for the next play.
void MediaController::primeAfterSeek(bool keepThePicture) {
    SeekReader reader(*formatContext_, videoStream_.get(), audioStream_.get(),
                      subtitleStream_.get());
    std::shared_ptr<Frame> lastPicture;
    bool videoDone = !videoStream_;
    bool audioDone = !audioStream_;
    reader.readWhile([&] { return !(videoDone && audioDone); },
                     [&](const std::shared_ptr<Packet>& packet) {
                         if (videoDone) {
                             return false;
                         }
                         bool error = false;
                         if (auto picture = videoStream_->decodeVideo(*packet, error)) {
                             lastPicture = std::move(picture);
                             videoDone = true;
                         }
                         return true;
                     },
                     [&](const std::shared_ptr<Packet>& packet) {
                         audioDone = audioDone || learnSoundStart(*audioStream_, *packet);
                         return false;
                     });
    if (videoStream_ && audioStream_ && audioDone && videoDone && !keepThePicture) {
        bringUpTheLaggingStream(reader, lastPicture);
    }

    if (videoStream_ && lastPicture) {
        drawPicture(*lastPicture);
        presentedPicture_ = videoStream_->position();
        videoRender_->present();
        if (subtitleStream_) {
            subtitleStream_->seek(audioStream_ ? audioStream_->position()
                                               : videoStream_->position());
        }
        seekSecondarySubtitle(videoStream_->position());
    }
    videoQueue_.reset();
    audioQueue_.reset();
    for (auto& packet : reader.video) {
        videoQueue_.push(std::move(packet), true);
    }
    for (auto& packet : reader.audio) {
        audioQueue_.push(std::move(packet), true);
    }
    for (auto& packet : reader.subtitles) {
        subtitleStream_->pushPacket(std::move(packet), true);
    }
}

// Where one stream starts later than the other, what the earlier one holds before that is part
// of the file, not an overshoot of the seek: pictures before the sound are shown on the steady
// clock with silence, sound before the pictures is heard. Otherwise the stream behind decodes up
// to the other's position.
void MediaController::bringUpTheLaggingStream(SeekReader& reader,
                                              std::shared_ptr<Frame>& lastPicture) {
    const auto atItsStart = [](const MediaStream& stream) {
        return stream.position() <= streamStart(stream) + kStartTolerance;
    };
    const bool picturesJustBegun = atItsStart(*videoStream_);
    const bool soundJustBegun = atItsStart(*audioStream_);
    MediaStream& video = *videoStream_;
    MediaStream& audio = *audioStream_;
    const auto audioBehind = [&] {
        return !picturesJustBegun && audio.position() < video.position();
    };
    const auto videoBehind = [&] { return !soundJustBegun && video.position() < audio.position(); };
    bool error = false;
    if (audioBehind()) {
        while (!reader.audio.empty() && audioBehind()) {
            if (!audio.decodeAudio(*reader.audio.front(), error)) {
                reader.audio.pop_front();
            }
        }
        reader.readWhile(audioBehind, nullptr, [&](const std::shared_ptr<Packet>& packet) {
            while (audioBehind() && audio.decodeAudio(*packet, error)) {
            }
            return true;
        });
    } else if (videoBehind()) {
        const auto decode = [&](const std::shared_ptr<Packet>& packet) {
            if (auto picture = video.decodeVideo(*packet, error)) {
                lastPicture = std::move(picture);
            }
            return true;
        };
        while (!reader.video.empty() && videoBehind()) {
            auto packet = std::move(reader.video.front());
            reader.video.pop_front();
            decode(packet);
        }
        reader.readWhile(videoBehind, decode, nullptr);
    }
}

void MediaController::setAudioStream(unsigned index) {
    const double fraction = position();
    {
        std::lock_guard guard(lock_);
        const auto& streams = formatContext_->audioStreams();
        if (state_ == Playing || index >= streams.size()) {
            return;
        }
        audioStream_ = streams[index];
        limitChannels();
        audioOutputOpened_ = false;
    }
    seekFrame(fraction);
}

void MediaController::setSubtitleStream(int index) {
    int64_t position = 0;
    {
        std::lock_guard guard(lock_);
        if (state_ == Playing) {
            return;
        }
        position = unlockedPositionNanoseconds();
        pendingSubtitle_.reset();
        if (index == -1) {
            subtitleStream_.reset();
        } else if (index >= 0 && static_cast<std::size_t>(index) < subtitleStreams_.size()) {
            subtitleStream_ = subtitleStreams_[index];
            subtitleStream_->seek(position);
        }
        if (subtitleStream_ && subtitleStream_ == secondarySubtitleStream_ && videoRender_) {
            secondarySubtitleStream_.reset();
            videoRender_->setSecondarySubtitleComposer(nullptr);
        }
        const auto composer = subtitleStream_ ? subtitleStream_->composer() : nullptr;
        overlayDrawsSubtitles_ =
            videoRender_ && videoRender_->setSubtitleComposer(composer) && composer;
    }
    if (subtitleRender_) {
        subtitleRender_->hide();
    }
    seekFrame(static_cast<double>(position) /
              static_cast<double>(containerDuration(formatContext_->context()->duration)));
}

}  // namespace lorvane
