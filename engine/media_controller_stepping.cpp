// One picture forward or back while paused, for MediaController.
#include <algorithm>
#include <deque>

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

// The pictures' spacing from the stream's frame rate; 25 a second when it says none.
int64_t pictureSpacing(const AVStream& stream) {
    AVRational rate = stream.avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        rate = stream.r_frame_rate;
    }
    if (rate.num <= 0 || rate.den <= 0) {
        return 40'000'000;
    }
    return av_rescale(1'000'000'000, rate.den, rate.num);
}

// Where a packet ends on the stream's time line (ns); the minimum when it has no time.
int64_t packetEnd(const Packet& packet, const AVStream& stream) {
    const AVPacket* data = packet.get();
    if (data->pts == AV_NOPTS_VALUE) {
        return INT64_MIN;
    }
    return av_rescale_q(data->pts + data->duration, stream.time_base, {1, 1'000'000'000});
}

// Takes what a queue holds without waiting.
std::deque<std::shared_ptr<Packet>> drain(PacketQueue& queue) {
    std::deque<std::shared_ptr<Packet>> packets;
    std::shared_ptr<Packet> packet;
    while (queue.size() > 0 && queue.pop(packet)) {
        packets.push_back(std::move(packet));
    }
    return packets;
}

}  // namespace

bool MediaController::stepFrame(int direction) {
    std::lock_guard guard(lock_);
    if (state_ == Playing || !videoStream_ || !formatContext_ || direction == 0) {
        return false;
    }
    const int64_t spacing = pictureSpacing(*videoStream_->stream());
    const auto duration = containerDuration(formatContext_->context()->duration);
    const int64_t target =
        std::max<int64_t>(0, presentedPicture_ + (direction > 0 ? spacing : -spacing));
    if (duration <= 0 || target >= duration || (direction < 0 && presentedPicture_ <= 0)) {
        return false;
    }
    // From the key picture at or before the target, then decoded up to it: exact both ways.
    unlockedSeekFrame(static_cast<double>(target) / static_cast<double>(duration));
    decodeUpTo(target - spacing / 2);
    return true;
}

void MediaController::seekExactly(double seconds) {
    std::lock_guard guard(lock_);
    if (state_ == Playing || !formatContext_) {
        return;
    }
    const auto duration = containerDuration(formatContext_->context()->duration);
    const auto target = static_cast<int64_t>(seconds * 1e9);
    if (duration <= 0) {
        return;
    }
    unlockedSeekFrame(std::clamp(static_cast<double>(target) / duration, 0.0, 1.0));
    if (videoStream_) {
        decodeUpTo(target - pictureSpacing(*videoStream_->stream()) / 2);
    }
}

// After a seek landed before `target`: decodes the pictures up to it, shows the last, and leaves
// queued only the sound from there on.
void MediaController::decodeUpTo(int64_t target) {
    if (videoStream_->position() >= target) {
        return;
    }
    std::deque<std::shared_ptr<Packet>> video = drain(videoQueue_);
    std::deque<std::shared_ptr<Packet>> audio = drain(audioQueue_);
    SeekReader reader(*formatContext_, videoStream_.get(), audioStream_.get(),
                      subtitleStream_.get());
    std::shared_ptr<Frame> picture;
    bool error = false;
    const auto behind = [&] { return videoStream_->position() < target; };
    while (!video.empty() && behind()) {
        if (auto decoded = videoStream_->decodeVideo(*video.front(), error)) {
            picture = std::move(decoded);
        }
        video.pop_front();
    }
    reader.readWhile(
        behind,
        [&](const std::shared_ptr<Packet>& packet) {
            if (auto decoded = videoStream_->decodeVideo(*packet, error)) {
                picture = std::move(decoded);
            }
            return true;
        },
        nullptr);
    if (picture) {
        drawPicture(*picture);
        presentedPicture_ = videoStream_->position();
        videoRender_->present();
    }
    video.insert(video.end(), reader.video.begin(), reader.video.end());
    audio.insert(audio.end(), reader.audio.begin(), reader.audio.end());
    for (auto& packet : video) {
        videoQueue_.push(std::move(packet), true);
    }
    for (auto& packet : audio) {
        if (packetEnd(*packet, *audioStream_->stream()) >= target) {
            audioQueue_.push(std::move(packet), true);
        }
    }
    for (auto& packet : reader.subtitles) {
        subtitleStream_->pushPacket(std::move(packet), true);
    }
}

}  // namespace lorvane
