// Pictures and subtitles on the clock: the video pre-render, the scheduler's present step, the
// subtitle decoder and redraw of MediaController.
#include <algorithm>
#include <chrono>

#include "engine/audio_render.h"
#include "engine/frame.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "engine/media_synchronizer.h"
#include "engine/packet.h"
#include "engine/picture_layout.h"
#include "engine/scaler.h"
#include "engine/steady_clock.h"
#include "engine/subtitle_message.h"
#include "engine/subtitle_render.h"
#include "engine/subtitle_stream.h"
#include "engine/video_render.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace lorvane {
namespace {

// When the newest sound is this far ahead of the picture shown, the pictures behind it are
// dropped before they are converted and drawn, and the decoder skips the pictures nothing refers
// to until they catch up: a decoder or an output that cannot keep pace would otherwise fall
// further behind, and at 200 ms the sound waits for it with silence.
constexpr int64_t kLatePicture = 120'000'000;
// Pictures further behind than this are no sign of a slow decoder, which dropping keeps near
// the limit above, but of a source that holds them back (pictures stored long after the sound
// of their time): they are all shown.
constexpr int64_t kLongestLate = 2'000'000'000;
// Even so one picture in so many is shown, so that the screen never freezes.
constexpr int kMostDroppedInARow = 12;

}  // namespace

bool MediaController::videoPrerenderWorkerFunction() {
    if (!videoStream_) {
        return false;
    }
    // A pause cut the wait for the drawn picture's moment short: hand it over again, unchanged,
    // so that it is shown at its moment after all.
    if (interruptedPresent_ && !videoHandOver_.first([this] {
            interruptedPresent_ = false;
            return true;
        })) {
        return false;
    }
    if (refusedPicture_ && !handOverPicture(std::move(refusedPicture_))) {
        return false;
    }
    std::shared_ptr<Packet> packet;
    if (!videoQueue_.pop(packet)) {
        // At the end of the source the decoder still holds its last pictures (as many as it
        // works ahead): they are shown too. A pause stops the hand-over and this with it.
        if (videoQueue_.ended()) {
            while (auto frame = videoStream_->drainVideo()) {
                if (!handOverPicture(std::move(frame))) {
                    return false;
                }
            }
        }
        // Once the scheduler has shown the last picture, the hand-over ends and so does it.
        return videoHandOver_.first([] { return false; });
    }
    bool error = false;
    auto frame = videoStream_->decodeVideo(*packet, error);
    if (!frame || dropLatePicture(videoStream_->position())) {
        return true;
    }
    return handOverPicture(std::move(frame));
}

// Late is when the sound is about to wait for the pictures with silence (its newest block well
// ahead of the picture shown) and this picture is behind the sound heard: the ones up to the
// sound's time go, the one at it is shown. Without sound, pictures are never late.
bool MediaController::dropLatePicture(int64_t picture) {
    const int64_t held = audioRender_ ? audioRender_->heldNanoseconds() : 0;
    const bool late = synchronizer_->pictureIsLate(picture, held, kLatePicture, kLongestLate);
    if (late != skippingPictures_) {
        skippingPictures_ = late;
        videoStream_->codecContext()->skip_frame = late ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    }
    if (late && droppedInARow_ < kMostDroppedInARow) {
        ++droppedInARow_;
        return true;
    }
    droppedInARow_ = 0;
    return false;
}

// False when a pause or a failed output stopped the hand-over; a pause keeps the picture.
bool MediaController::handOverPicture(std::shared_ptr<Frame> frame) {
    // The stream's position moves on with the next decode, which may happen while the scheduler
    // still presents this picture: hand the picture's own time over with it.
    const int64_t stamp = videoStream_->position();
    if (videoHandOver_.first([&] {
            drawPicture(*frame);
            drawnPicture_ = stamp;
            return true;
        })) {
        return true;
    }
    if (!outputFailed_) {
        refusedPicture_ = std::move(frame);
    }
    return false;
}

// Converts the picture to planar YUV 4:2:0 where needed and draws it into the video output,
// whose chroma rows are half as long as the luma rows: planes laid out otherwise (a filter's
// pictures, each plane aligned on its own) are copied into that layout first.
void MediaController::drawPicture(const Frame& picture) {
    // Its subtitles are drawn for its own time, less their delay.
    videoRender_->setPictureTime(videoStream_->position() - subtitleDelay_);
    const AVFrame* frame = picture.get();
    if (const auto& scaler = videoStream_->scaler()) {
        Frame& converted = videoStream_->convertedPicture();
        if (!scaler->convert(frame->data, frame->linesize, frame->height, converted)) {
            return;
        }
        frame = converted.get();
    } else if (!hasOutputLayout(*frame)) {
        Frame& copy = videoStream_->convertedPicture();
        if (!copyIntoOutputLayout(*frame, copy)) {
            return;
        }
        frame = copy.get();
    }
    videoRender_->setShape(videoStream_->pictureShape());
    videoRender_->draw(frame->data[0], frame->data[1], frame->data[2], frame->width, frame->height,
                       frame->linesize[0]);
}

bool MediaController::videoSchedulerWorkerFunction() {
    // Without pictures nobody takes subtitles any more: release the decoder's post, or the end of
    // the source would wait for it forever.
    if (!videoStream_) {
        synchronizer_->abortSubtitles();
        return false;
    }
    if (!videoHandOver_.second([this] { return presentPicture(); })) {
        synchronizer_->abortSubtitles();
        synchronizer_->endVideo();
        return false;
    }
    return true;
}

// The present step, on the scheduler's thread while it holds the video hand-over.
bool MediaController::presentPicture() {
    MediaSynchronizer& clock = *synchronizer_;
    const int64_t picture = drawnPicture_;
    const int64_t held = audioRender_ ? audioRender_->heldNanoseconds() : 0;
    // The pre-render hands a picture a pause held back over again at the next play.
    if (!clock.waitForPictureMoment(picture, held, steadyNanoseconds())) {
        interruptedPresent_ = true;
        return false;
    }
    // While the pictures wait, only the sound can move on: a reader held by the full video queue
    // would never reach the end of sound that ended long before the pictures. The queue's lock
    // and the clock's are both leaves, so this happens between the clock's verbs.
    const bool waiting = clock.markPictureShown(picture);
    if (waiting) {
        videoQueue_.setOverflow(true);
    }
    clock.waitForSound(picture);
    if (waiting) {
        videoQueue_.setOverflow(false);
    }
    presentedPicture_ = picture;
    clock.presentPicture(picture);
    reportLoopEnd(picture);
    return true;
}

bool MediaController::subtitleDecoderWorkerFunction() {
    if (!subtitleStream_) {
        return false;
    }
    std::shared_ptr<SubtitleMessage> message = std::move(pendingSubtitle_);
    if (!message && !subtitleStream_->nextMessage(message)) {
        return false;
    }
    if (!message || synchronizer_->postSubtitle(message->start, message->duration, message->text)) {
        return true;
    }
    // Refused. A pause (which claims the state before it aborts the slot) keeps the entry for the
    // next play; a side file's cursor must not run on through the rest of the file meanwhile.
    if (state_ != Playing) {
        pendingSubtitle_ = std::move(message);
        return false;
    }
    // The pictures have ended and nobody takes subtitles any more: drain the track, so that the
    // reader never waits on a full subtitle queue.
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
