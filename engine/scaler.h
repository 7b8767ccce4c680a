#pragma once

#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace lorvane {

// Converts pictures to the pixel format the video output draws.
class Scaler {
  public:
    // Empty when FFmpeg cannot make a context for these formats.
    static std::shared_ptr<Scaler> create(int sourceWidth, int sourceHeight,
                                          AVPixelFormat sourceFormat, int targetWidth,
                                          int targetHeight, AVPixelFormat targetFormat);
    ~Scaler();
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;

    SwsContext* get() const { return context_; }

  private:
    explicit Scaler(SwsContext* context) : context_(context) {}

    SwsContext* context_;
};

}  // namespace lorvane
