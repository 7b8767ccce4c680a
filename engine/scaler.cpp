/*
 * Wraps a swscale context that converts pictures from one fixed size and format to another.
 * convert() writes into a Frame, reusing its buffers where they fit; convertPacked() runs
 * convert() on a temporary frame and strips the row padding. rgbaPixels() builds a scaler for a
 * single picture and goes through convertPacked().
 */
#include "engine/scaler.h"

#include <cstring>

#include "engine/frame.h"
#include "engine/picture_layout.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace lorvane {

std::shared_ptr<Scaler> Scaler::create(int sourceWidth, int sourceHeight,
                                       AVPixelFormat sourceFormat, int targetWidth,
                                       int targetHeight, AVPixelFormat targetFormat,
                                       Quality quality) {
    // Sizes must be positive on both sides; otherwise the caller gets an empty pointer, as when
    // swscale refuses the formats.
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) {
        return {};
    }
    const int flags = quality == Point ? SWS_POINT : SWS_BICUBIC;
    SwsContext* context =
        sws_getContext(sourceWidth, sourceHeight, sourceFormat, targetWidth, targetHeight,
                       targetFormat, flags, nullptr, nullptr, nullptr);
    if (!context) {
        return {};
    }
    return std::shared_ptr<Scaler>(new Scaler(context, targetWidth, targetHeight, targetFormat));
}

std::vector<uint8_t> Scaler::rgbaPixels(const Frame& frame) {
    const AVFrame* picture = frame.get();
    const auto scaler =
        create(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
               picture->width, picture->height, AV_PIX_FMT_RGBA);
    return scaler ? scaler->convertPacked(picture->data, picture->linesize, picture->height)
                  : std::vector<uint8_t>{};
}

Scaler::~Scaler() {
    sws_freeContext(context_);
}

bool Scaler::convert(const uint8_t* const sources[4], const int sourceStrides[4], int sourceHeight,
                     Frame& target) const {
    AVFrame* frame = target.get();
    if (format_ == AV_PIX_FMT_YUV420P) {
        // The video outputs' layout: one stride for the three planes.
        if (!allocateOutputLayout(target, width_, height_)) {
            return false;
        }
    } else if (!frame->data[0] || frame->width != width_ || frame->height != height_ ||
               frame->format != format_) {
        // The unref has to come first: it resets the size and format fields, and
        // av_frame_get_buffer wants those filled in on a frame that holds no buffers.
        av_frame_unref(frame);
        frame->width = width_;
        frame->height = height_;
        frame->format = format_;
        if (av_frame_get_buffer(frame, 0) < 0) {
            return false;
        }
    }
    // sws_scale returns the number of rows written, so zero or a negative error counts as failure.
    return sws_scale(context_, sources, sourceStrides, 0, sourceHeight, frame->data,
                     frame->linesize) > 0;
}

std::vector<uint8_t> Scaler::convertPacked(const uint8_t* const sources[4],
                                           const int sourceStrides[4], int sourceHeight) const {
    const auto frame = Frame::create();
    if (!frame || !convert(sources, sourceStrides, sourceHeight, *frame)) {
        return {};
    }
    // The row length without padding, 400 bytes for 100 RGBA pixels; the frame's own linesize may
    // be longer.
    const int rowBytes = av_image_get_linesize(format_, width_, 0);
    if (rowBytes <= 0) {
        return {};
    }
    std::vector<uint8_t> rows(static_cast<std::size_t>(rowBytes) * height_);
    const AVFrame* picture = frame->get();
    for (int y = 0; y < height_; ++y) {
        // Source and target advance by different steps. Only plane 0 is read, which is why the
        // target format has to be packed.
        std::memcpy(rows.data() + static_cast<std::size_t>(y) * rowBytes,
                    picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0],
                    rowBytes);
    }
    return rows;
}

}  // namespace lorvane
