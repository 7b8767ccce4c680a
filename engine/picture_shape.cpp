/*
 * Works out how a decoded picture should be shown and produces it that way as RGBA. pictureShape()
 * gathers the rotation and sample aspect ratio, displaySize() turns them into a size in square
 * pixels, and uprightRgbaPixels() scales to that size before turnRgba() moves the pixels. Scaling
 * comes first because the aspect ratio applies to the picture's axes before the turn.
 */
#include "engine/picture_shape.h"

#include <cmath>
#include <cstring>

#include "engine/frame.h"
#include "engine/scaler.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
}

namespace lorvane {

namespace {

// The display matrix's turn as clockwise degrees, a multiple of 90. FFmpeg's angle is counter-
// clockwise; a matrix that mirrors still gives its rotation.
int clockwiseQuarterTurns(const int32_t* matrix) {
    const double angle = av_display_rotation_get(matrix);
    // A matrix that yields no angle gives NaN, which counts as no turn.
    if (std::isnan(angle)) {
        return 0;
    }
    const long quarters = std::lround(-angle / 90.0);
    // Adding 4 before the second remainder keeps the result within 0 to 270, since C++ remainders
    // keep the sign: an angle of 90 gives -1 quarters, then 3, then 270.
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

}  // namespace

PictureShape pictureShape(const AVStream* stream, const AVFrame* frame) {
    PictureShape shape;
    const uint8_t* matrix = nullptr;
    if (frame) {
        if (const AVFrameSideData* side =
                av_frame_get_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX);
            side && side->size >= 9 * sizeof(int32_t)) {
            matrix = side->data;
        }
    }
    // The stream's matrix is read only when the picture carries none of its own.
    if (!matrix && stream) {
        size_t size = 0;
        const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (data && size >= 9 * sizeof(int32_t)) {
            matrix = data;
        }
    }
    if (matrix) {
        shape.rotation = clockwiseQuarterTurns(reinterpret_cast<const int32_t*>(matrix));
    }
    // The container's ratio wins over the bitstream's, as FFmpeg's own guess has it.
    AVRational ratio = stream ? stream->sample_aspect_ratio : AVRational{0, 1};
    // An unknown ratio such as 0/1 gives way to the picture's, or without a picture to the codec
    // parameters'; if that is unknown too, the shape keeps its default.
    if (ratio.num <= 0 || ratio.den <= 0) {
        ratio = frame ? frame->sample_aspect_ratio
                      : (stream ? stream->codecpar->sample_aspect_ratio : AVRational{0, 1});
    }
    if (ratio.num > 0 && ratio.den > 0) {
        av_reduce(&shape.sampleAspectNumerator, &shape.sampleAspectDenominator, ratio.num,
                  ratio.den, 1 << 20);
    }
    return shape;
}

void displaySize(const PictureShape& shape, int width, int height, int& displayWidth,
                 int& displayHeight) {
    const double aspect = shape.sampleAspect();
    // Widen rather than narrow, so that no picture line is lost.
    int w = width, h = height;
    // For example, 720x576 at 16:15 becomes 768x576, and 720x480 at 8:9 becomes 720x540; a quarter
    // turn then swaps the two.
    if (aspect > 1) {
        w = static_cast<int>(std::lround(width * aspect));
    } else if (aspect < 1) {
        h = static_cast<int>(std::lround(height / aspect));
    }
    const bool sideways = shape.rotation == 90 || shape.rotation == 270;
    displayWidth = sideways ? h : w;
    displayHeight = sideways ? w : h;
}

std::vector<uint8_t> uprightRgbaPixels(const Frame& frame, const PictureShape& shape, int& width,
                                       int& height) {
    const AVFrame* picture = frame.get();
    PictureShape unturned = shape;
    unturned.rotation = 0;
    int w = 0, h = 0;
    displaySize(unturned, picture->width, picture->height, w, h);
    const auto scaler =
        Scaler::create(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                       w, h, AV_PIX_FMT_RGBA);
    if (!scaler) {
        return {};
    }
    auto rows = scaler->convertPacked(picture->data, picture->linesize, picture->height);
    if (rows.empty()) {
        return rows;
    }
    // The sizes are written only on success, and turnRgba then swaps them for a quarter turn.
    width = w;
    height = h;
    return shape.rotation == 0 ? rows : turnRgba(rows, width, height, shape.rotation);
}

std::vector<uint8_t> turnRgba(const std::vector<uint8_t>& rows, int& width, int& height,
                              int rotation) {
    const int w = width, h = height;
    // Rows shorter than four bytes per pixel come back unturned, with width and height untouched,
    // since the loop would read past their end.
    if (rotation == 0 || rows.size() < static_cast<std::size_t>(w) * h * 4) {
        return rows;
    }
    const bool sideways = rotation == 90 || rotation == 270;
    const int turnedWidth = sideways ? h : w;
    const int turnedHeight = sideways ? w : h;
    std::vector<uint8_t> turned(rows.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int tx = x, ty = y;
            // In a 3x2 picture turned by 90, the pixel at (0, 0) lands at (1, 0) and the one at
            // (2, 1) at (0, 2).
            if (rotation == 90) {
                tx = h - 1 - y;
                ty = x;
            } else if (rotation == 180) {
                tx = w - 1 - x;
                ty = h - 1 - y;
            } else if (rotation == 270) {
                tx = y;
                ty = w - 1 - x;
            }
            std::memcpy(&turned[(static_cast<std::size_t>(ty) * turnedWidth + tx) * 4],
                        &rows[(static_cast<std::size_t>(y) * w + x) * 4], 4);
        }
    }
    width = turnedWidth;
    height = turnedHeight;
    return turned;
}

}  // namespace lorvane
