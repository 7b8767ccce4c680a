/*
 * Ties one AVFrame's lifetime to a shared Frame.
 */
#include "engine/frame.h"

#include <new>

extern "C" {
#include <libavutil/frame.h>
}

namespace lorvane {

std::shared_ptr<Frame> Frame::create() {
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
        throw std::bad_alloc();
    }
    return std::shared_ptr<Frame>(new Frame(frame));
}

Frame::~Frame() {
    // Also drops the frame's buffer references; data referenced elsewhere survives.
    av_frame_free(&frame_);
}

}  // namespace lorvane
