// What a seek does after the container moved: decode from the key picture up to the target,
// drop what lies before it, show the picture there and queue the rest for the next play.
#include <algorithm>

#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/seek_reader.h"
#include "engine/subtitle_stream.h"
#include "engine/video_render.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

// How far past its first packet a stream may be and still count as just begun: a few pictures
// or blocks, less than any seek overshoot worth correcting.
constexpr int64_t kStartTolerance = 100'000'000;
// Sound read this far past the target without a picture there: the pictures have ended or no
// longer decode, and waiting for one would read the rest of the file.
constexpr int64_t kPictureWaitLimit = 5'000'000'000;
// Non-key pictures skipped after a move before any key picture is accepted: a stream whose
// demuxer marks no key pictures still plays.
constexpr int kKeyPictureSearchLimit = 600;

// The time of a stream's first packet (ns; 0 when unknown or before zero).
int64_t streamStart(const MediaStream& stream) {
    const AVStream* info = stream.stream();
    return info->start_time == AV_NOPTS_VALUE
               ? 0
               : timestampToNanoseconds(info->start_time, info->time_base);
}

int64_t packetTime(const Packet& packet, AVRational timeBase) {
    const AVPacket* input = packet.get();
    const int64_t stamp = input->pts != AV_NOPTS_VALUE ? input->pts : input->dts;
    return stamp == AV_NOPTS_VALUE ? -1 : timestampToNanoseconds(stamp, timeBase);
}

// Where a packet of sound ends (ns): its time plus its duration, or its time when the
// container gives none.
int64_t packetEnd(const Packet& packet, AVRational timeBase) {
    const int64_t start = packetTime(packet, timeBase);
    const int64_t duration = packet.get()->duration;
    return duration > 0 ? start + timestampToNanoseconds(duration, timeBase) : start;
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

int64_t pictureDuration(const AVStream& stream) {
    const AVRational rate =
        stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        return 40'000'000;
    }
    return av_rescale(1'000'000'000, rate.den, rate.num);
}

// Decodes pictures from the place the container moved to until one reaches the target (less
// half a picture); the ones before it are dropped. Sound read meanwhile waits in the read-ahead.
MediaController::Landing MediaController::decodeUpToTarget(SeekReader& reader, int64_t target,
                                                           std::shared_ptr<Frame>& picture) {
    const int64_t earliest = target - pictureDuration(*videoStream_->stream()) / 2;
    Landing landing = Landing::Short;
    bool keySeen = false;
    bool decodedAny = false;
    int skipped = 0;
    int64_t soundRead = -1;
    bool audioKnown = !audioStream_;
    reader.readWhile(
        [&] {
            return landing == Landing::Short &&
                   (soundRead < 0 || soundRead < target + kPictureWaitLimit);
        },
        [&](const std::shared_ptr<Packet>& packet) {
            if (!keySeen && !(packet->get()->flags & AV_PKT_FLAG_KEY) &&
                ++skipped < kKeyPictureSearchLimit) {
                return true;  // nothing decodes from the middle of a group
            }
            keySeen = true;
            bool error = false;
            if (auto decoded = videoStream_->decodeVideo(*packet, error)) {
                const int64_t at = videoStream_->position();
                const int64_t late = target + pictureDuration(*videoStream_->stream());
                if (at >= earliest) {
                    landing = !decodedAny && at > late ? Landing::Overshot : Landing::OnTarget;
                    picture = std::move(decoded);
                }
                decodedAny = true;
            }
            return true;
        },
        [&](const std::shared_ptr<Packet>& packet) {
            soundRead = std::max(soundRead, packetTime(*packet, audioStream_->stream()->time_base));
            audioKnown = audioKnown || learnSoundStart(*audioStream_, *packet);
            return false;
        });
    if (landing == Landing::Short && !decodedAny) {
        landing = Landing::Overshot;  // no key picture after the place the container moved to
    }
    if (landing == Landing::OnTarget && !audioKnown) {
        reader.readWhile([&] { return !audioKnown; }, nullptr,
                         [&](const std::shared_ptr<Packet>& packet) {
                             audioKnown = learnSoundStart(*audioStream_, *packet);
                             return false;
                         });
    }
    return landing;
}

// Drops the packets of sound that end before `floor`, decoding them so that the decoder's state
// runs on unbroken; the first packet kept starts at most one packet before it.
void MediaController::dropSoundBefore(SeekReader& reader, int64_t floor) {
    MediaStream& audio = *audioStream_;
    const AVRational base = audio.stream()->time_base;
    bool error = false;
    bool reached = false;
    const auto drop = [&](const std::shared_ptr<Packet>& packet) {
        if (reached || packetEnd(*packet, base) > floor) {
            reached = true;
            return false;
        }
        while (audio.decodeAudio(*packet, error)) {
        }
        return true;
    };
    while (!reader.audio.empty() && drop(reader.audio.front())) {
        reader.audio.pop_front();
    }
    if (!reached && reader.audio.empty()) {
        reader.readWhile([&] { return !reached; }, nullptr, drop);
    }
    if (!reader.audio.empty()) {
        audio.setPosition(std::max<int64_t>(packetTime(*reader.audio.front(), base), 0));
    }
}

// Reads from the new place until both streams have something decoded at the target, brings the
// sound to the picture, shows the picture and queues what was read ahead for the next play.
// False when the key picture the container moved to lies after the target: the caller moves
// further back and primes again.
bool MediaController::primeAfterSeek(int64_t target, bool fromTheStart) {
    SeekReader reader(*formatContext_, videoStream_.get(), audioStream_.get(),
                      subtitleStream_.get());
    std::shared_ptr<Frame> picture;
    if (videoStream_) {
        const Landing landing = decodeUpToTarget(reader, target, picture);
        if (landing == Landing::Overshot && !fromTheStart) {
            return false;
        }
    }
    if (audioStream_ && picture) {
        bringUpTheSound(reader);
    } else if (audioStream_) {
        // No picture at the target: the sound alone starts there.
        reader.readWhile([&] { return reader.audio.empty(); }, nullptr, nullptr);
        if (!fromTheStart) {
            dropSoundBefore(reader, target);
        } else if (!reader.audio.empty()) {
            learnSoundStart(*audioStream_, *reader.audio.front());
        }
    }
    if (picture) {
        drawPicture(*picture);
        presentedPicture_ = videoStream_->position();
        videoRender_->present();
    }
    if (subtitleStream_ && (picture || !videoStream_)) {
        subtitleStream_->seek(audioStream_ ? audioStream_->position() : videoStream_->position());
    }
    if (picture) {
        seekSecondarySubtitle(videoStream_->position());
    }
    queueReadAhead(reader);
    return true;
}

// Sound before the first picture of the file is part of it, not an overshoot of the seek, and is
// heard (pictures before a late sound are shown on the steady clock with silence). Otherwise the
// sound before the picture is dropped.
void MediaController::bringUpTheSound(SeekReader& reader) {
    const MediaStream& video = *videoStream_;
    if (video.position() <= streamStart(video) + kStartTolerance) {
        return;
    }
    if (audioStream_->position() < video.position()) {
        dropSoundBefore(reader, videoStream_->position());
    }
}

void MediaController::queueReadAhead(SeekReader& reader) {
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

}  // namespace lorvane
