#pragma once

#include <cstdint>
#include <vector>

#include "engine/video_render.h"

struct AVStream;
struct AVFrame;

namespace lorvane {

class Frame;

// How a decoded picture of `stream` is meant to be seen: the rotation of the stream's (or the
// picture's own) display matrix, clockwise and rounded to a quarter turn, and the sample aspect
// ratio the container or the bitstream gives. `frame` may be null.
PictureShape pictureShape(const AVStream* stream, const AVFrame* frame);

// The width and height of a width x height picture as it is seen: samples widened (or narrowed)
// to square, then turned.
void displaySize(const PictureShape& shape, int width, int height, int& displayWidth,
                 int& displayHeight);

// A decoded picture as RGBA rows the way it is seen: at its display size with square pixels,
// upright. Empty when it cannot be converted.
std::vector<uint8_t> uprightRgbaPixels(const Frame& picture, const PictureShape& shape, int& width,
                                       int& height);

// RGBA rows turned clockwise by `rotation` degrees (0, 90, 180, 270); width and height become
// the turned picture's.
std::vector<uint8_t> turnRgba(const std::vector<uint8_t>& rows, int& width, int& height,
                              int rotation);

}  // namespace lorvane
