// Pictures and subtitles on the clock: the video pre-render, the scheduler's present step, the
// subtitle decoder and redraw of MediaController.
#include <chrono>
#include <thread>

#include "engine/frame.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "engine/media_synchronizer.h"
#include "engine/packet.h"
#include "engine/scaler.h"
#include "engine/steady_clock.h"
#include "engine/subtitle_render.h"
#include "engine/subtitle_stream.h"
#include "engine/video_render.h"
#include "subtitles/subtitle_message.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace lorvane {

namespace {

void growTo(std::vector<uint8_t>& buffer, std::size_t size) {
    if (buffer.size() < size) {
        buffer.resize(size);
    }
}

}  // namespace

bool MediaController::videoPrerenderWorkerFunction() {
    if (!videoStream_) {
        return false;
    }
    std::shared_ptr<Packet> packet;
    if (!videoQueue_.pop(packet)) {
        // Once the scheduler has shown the last picture, the hand-over ends and so does it.
        return videoHandOver_.first([] { return false; });
    }
    bool error = false;
    const auto frame = videoStream_->decodeVideo(*packet, error);
    if (!frame) {
        return true;
    }
    // The stream's position moves on with the next decode, which may happen while the scheduler
    // still presents this picture: hand the picture's own time over with it.
    const int64_t stamp = videoStream_->position();
    return videoHandOver_.first([&] {
        drawPicture(*frame);
        drawnPicture_ = stamp;
        return true;
    });
}

// Converts the picture to planar YUV 4:2:0 where needed and draws it into the video output.
void MediaController::drawPicture(const Frame& picture) {
    const AVFrame* frame = picture.get();
    const uint8_t* planes[3] = {frame->data[0], frame->data[1], frame->data[2]};
    int lumaStride = frame->linesize[0];
    if (const auto& scaler = videoStream_->scaler()) {
        const int height = frame->height;
        int strides[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
        // The output reads chroma rows at half the luma stride. A source whose rows are laid out
        // otherwise (packed RGB, 4:4:4) gets rows of our own: the width rounded up to 32.
        if (strides[1] * 2 != strides[0] || strides[2] * 2 != strides[0]) {
            strides[0] = (frame->width + 31) / 32 * 32;
            strides[1] = strides[2] = strides[0] / 2;
        }
        auto& luma = videoStream_->lumaPlane();
        auto& blue = videoStream_->blueDifferencePlane();
        auto& red = videoStream_->redDifferencePlane();
        growTo(luma, static_cast<std::size_t>(height) * strides[0]);
        growTo(blue, static_cast<std::size_t>(strides[1]) * ((height + 1) / 2));
        growTo(red, static_cast<std::size_t>((height + 1) / 2) * strides[2]);
        uint8_t* targets[4] = {luma.data(), blue.data(), red.data(), nullptr};
        int targetStrides[4] = {strides[0], strides[1], strides[2], 0};
        sws_scale(scaler->get(), frame->data, frame->linesize, 0, height, targets, targetStrides);
        planes[0] = luma.data();
        planes[1] = blue.data();
        planes[2] = red.data();
        lumaStride = strides[0];
    }
    videoRender_->draw(planes[0], planes[1], planes[2], frame->width, frame->height, lumaStride);
}

bool MediaController::videoSchedulerWorkerFunction() {
    if (!videoStream_) {
        return false;
    }
    if (!videoHandOver_.second([this] { return presentPicture(); })) {
        std::lock_guard guard(synchronizer_->lock);
        synchronizer_->videoClock = MediaSynchronizer::kMaximum;
        return false;
    }
    return true;
}

// The present step, on the scheduler's thread while it holds the video hand-over.
bool MediaController::presentPicture() {
    MediaSynchronizer& clock = *synchronizer_;
    const int64_t picture = drawnPicture_;
    const int64_t now = steadyNanoseconds();
    int64_t delay = 0;
    {
        std::unique_lock guard(clock.lock);
        if (clock.lastPresentation == 0) {
            clock.lastPresentation = now;
        } else {
            const int64_t base = (picture - clock.videoClock) - (now - clock.lastPresentation);
            delay = base;
            // Audio that has passed this picture shortens the wait by its lead.
            if (clock.audioClock != MediaSynchronizer::kMaximum && clock.audioClock >= picture) {
                delay = base - (clock.audioClock - picture);
            }
            delay = std::max<int64_t>(delay, 0);
            clock.lastPresentation = now + delay;
        }
    }
    if (delay > 0) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(delay));
    }
    {
        std::unique_lock guard(clock.lock);
        clock.videoClock = picture;
        clock.videoReady = true;
        // Never more than 100 ms ahead of the sound.
        while (!clock.released &&
               !(clock.audioReady && picture - clock.audioClock <= 100'000'000)) {
            clock.videoWaiting = true;
            clock.signal.wait(guard);
        }
        clock.videoWaiting = false;
    }
    clock.signal.notify_one();
    presentedPicture_ = picture;
    clock.presentVideo();
    if (clock.subtitleHideTime != 0 && picture > clock.subtitleHideTime) {
        clock.subtitleHideTime = 0;
        clock.hideSubtitle();
    }
    if (clock.subtitleSlot.take(picture, clock.subtitleHideTime)) {
        clock.showSubtitle();
    }
    return true;
}

bool MediaController::subtitleDecoderWorkerFunction() {
    if (!subtitleStream_) {
        return false;
    }
    std::shared_ptr<SubtitleMessage> message;
    if (!subtitleStream_->nextMessage(message)) {
        return false;
    }
    if (message) {
        subtitleRender_->setText(message->text);
        synchronizer_->subtitleSlot.post(message->start, message->duration);
    }
    return true;
}

void MediaController::redraw() {
    std::lock_guard guard(lock_);
    if (videoStream_ && state_ == Paused) {
        videoRender_->draw(nullptr, nullptr, nullptr, 0, 0, 0);
        videoRender_->present();
    }
}

}  // namespace lorvane
