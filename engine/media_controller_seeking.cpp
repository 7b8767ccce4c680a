// Seeking and stream switching of MediaController.
#include <algorithm>
#include <cmath>
#include <string_view>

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

// Containers without an index, whose demuxers find a time by searching the bytes: a seek by one
// stream lands where that stream's packet lies, past the key picture of the other when the two
// are interleaved apart (the sound of a TS is written ahead of its pictures).
bool searchesTheBytes(const AVFormatContext& context) {
    const std::string_view name = context.iformat->name;
    return name == "mpegts" || name == "mpeg" || name == "flv" || name == "mpegvideo";
}

}  // namespace

void MediaController::seekFrame(double fraction) {
    std::lock_guard guard(lock_);
    unlockedSeekFrame(fraction);
}

int64_t MediaController::containerStart() const {
    const int64_t start = formatContext_->context()->start_time;
    return start == AV_NOPTS_VALUE || start < 0 ? 0 : start * 1000;
}

void MediaController::unlockedSeekFrame(double fraction) {
    if (state_ == Playing || !formatContext_) {
        return;
    }
    fraction = std::min(fraction, 1.0);
    // Not a number (a position over a zero duration) means the start.
    if (std::isnan(fraction) || fraction < 0) {
        fraction = 0;
    }
    forgetThePlace();
    const auto duration = containerDuration(formatContext_->context()->duration);
    const int64_t target =
        containerStart() + static_cast<int64_t>(fraction * static_cast<double>(duration));
    if (fraction == 0) {
        seekToTheStart();
        primeAfterSeek(target, true);
        return;
    }
    // From the key picture at or before the target; where the container's search lands after
    // it, further back, until the start.
    for (int64_t back = 0;; back = std::max<int64_t>(2 * back, 1'000'000'000)) {
        const int64_t from = target - back;
        const bool fromTheStart = from <= containerStart();
        if (fromTheStart ? !seekToTheStart() : !moveAtOrBefore(from)) {
            writeDiagnostic("seekFrame failed");
        }
        if (subtitleStream_) {
            subtitleStream_->resetQueue();
        }
        if (primeAfterSeek(target, fromTheStart) || fromTheStart) {
            return;
        }
        forgetThePlace();
    }
}

// Drops what was decoded, queued or kept back for the old place.
void MediaController::forgetThePlace() {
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
}

// Moves the container to the key picture at or before `target` (ns); past the end of the
// pictures, to the sound's place.
bool MediaController::moveAtOrBefore(int64_t target) {
    AVFormatContext* context = formatContext_->context();
    const int64_t micros = target / 1000;
    if (avformat_seek_file(context, -1, INT64_MIN, micros, micros, 0) >= 0 ||
        av_seek_frame(context, -1, micros, AVSEEK_FLAG_BACKWARD) >= 0) {
        return true;
    }
    if (!audioStream_) {
        return false;
    }
    const AVStream* sound = audioStream_->stream();
    return av_seek_frame(context, sound->index,
                         av_rescale_q(micros, AV_TIME_BASE_Q, sound->time_base),
                         AVSEEK_FLAG_BACKWARD) >= 0;
}

// Moves to the first packet of the file. A container searched by its bytes moves back to its
// first byte: its time search lands anywhere near the time, past the key picture too. The others
// move by the stream that starts first.
bool MediaController::seekToTheStart() {
    AVFormatContext* context = formatContext_->context();
    if (!formatContext_->hasRead()) {
        return true;
    }
    if (searchesTheBytes(*context) && av_seek_frame(context, -1, 0, AVSEEK_FLAG_BYTE) >= 0) {
        return true;
    }
    // By the stream that starts first, at its earliest packet: a seek of the container as a
    // whole goes to the streams' start time, past the priming packets of AAC in MP4, and in
    // Matroska a seek by the pictures' key picture drops the sound blocks before it.
    if (seekByTheFirstStream()) {
        return true;
    }
    const int64_t start = containerStart() / 1000;
    return avformat_seek_file(context, -1, INT64_MIN, start, start, 0) >= 0;
}

bool MediaController::seekByTheFirstStream() {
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
    // The earliest packet read lies before the start time where the container trims a codec's
    // priming (an edit list, encoder delay): a seek to the start time would lose it.
    return first && av_seek_frame(
                        formatContext_->context(), first->index,
                        startSeekTimestamp(*first, formatContext_->earliestTimestamp(first->index)),
                        AVSEEK_FLAG_BACKWARD) >= 0;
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
    seekFrame(static_cast<double>(position - containerStart()) /
              static_cast<double>(containerDuration(formatContext_->context()->duration)));
}

}  // namespace lorvane
