#include "engine/picture_layout.h"

#include "engine/frame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace lorvane {

namespace {

// Luma rows aligned to 64 bytes leave the chroma rows aligned to 32, enough for swscale's vector
// code on every machine FFmpeg 5.1 knows.
constexpr int kLumaAlignment = 64;

}  // namespace

bool hasOutputLayout(const AVFrame& frame) {
    return frame.format != AV_PIX_FMT_YUV420P || (frame.linesize[1] * 2 == frame.linesize[0] &&
                                                  frame.linesize[2] * 2 == frame.linesize[0]);
}

bool allocateOutputLayout(Frame& target, int width, int height) {
    AVFrame* frame = target.get();
    if (frame->data[0] && frame->width == width && frame->height == height &&
        frame->format == AV_PIX_FMT_YUV420P && hasOutputLayout(*frame)) {
        return true;
    }
    av_frame_unref(frame);
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    // Preset line sizes are taken as they are by the allocation.
    const int luma = FFALIGN(width, kLumaAlignment);
    frame->linesize[0] = luma;
    frame->linesize[1] = luma / 2;
    frame->linesize[2] = luma / 2;
    return av_frame_get_buffer(frame, 0) >= 0;
}

bool copyIntoOutputLayout(const AVFrame& source, Frame& target) {
    if (!allocateOutputLayout(target, source.width, source.height)) {
        return false;
    }
    AVFrame* frame = target.get();
    av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t**>(source.data),
                  source.linesize, AV_PIX_FMT_YUV420P, source.width, source.height);
    return av_frame_copy_props(frame, &source) >= 0;
}

}  // namespace lorvane
