#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace lorvane {

class Frame;

// Converts pictures to another size or pixel format.
//
// swscale's vector code writes past the end of output rows, so every conversion goes into a
// frame allocated by FFmpeg with its alignment and padding; callers that need plain rows copy
// them out of it.
class Scaler {
  public:
    enum Quality { Bicubic, Point };

    // Empty when FFmpeg cannot make a context for these formats.
    static std::shared_ptr<Scaler> create(int sourceWidth, int sourceHeight,
                                          AVPixelFormat sourceFormat, int targetWidth,
                                          int targetHeight, AVPixelFormat targetFormat,
                                          Quality quality = Bicubic);
    ~Scaler();
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;

    SwsContext* get() const { return context_; }

    // A decoded picture as RGBA rows at its own size (four bytes a pixel); empty when it cannot
    // be converted.
    static std::vector<uint8_t> rgbaPixels(const Frame& picture);

    // Converts the source rows into `target`, (re)allocating its buffers when they do not have
    // the target's size and format. False on failure.
    bool convert(const uint8_t* const sources[4], const int sourceStrides[4], int sourceHeight,
                 Frame& target) const;
    // Converts into a padded frame and copies the rows out back to back, for packed target
    // formats such as RGBA. Empty on failure.
    std::vector<uint8_t> convertPacked(const uint8_t* const sources[4], const int sourceStrides[4],
                                       int sourceHeight) const;

  private:
    Scaler(SwsContext* context, int width, int height, AVPixelFormat format)
        : context_(context), width_(width), height_(height), format_(format) {}

    SwsContext* context_;
    const int width_;
    const int height_;
    const AVPixelFormat format_;
};

}  // namespace lorvane
