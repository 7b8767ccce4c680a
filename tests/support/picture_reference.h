#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/video_render.h"

namespace lorvane::test {

// One picture of `path` as FFmpeg's command line decodes and converts it (rotation applied, as
// it does by default): picture `index` after `filters`, as raw `pixelFormat` rows. Empty when
// ffmpeg fails.
std::vector<uint8_t> ffmpegPicture(const std::string& path, const std::string& filters,
                                   const std::string& pixelFormat, int index = 0);

struct Colour {
    double r = 0, g = 0, b = 0;
};

// The mean colour of the RGBA rows' rectangle [left, right) x [top, bottom).
Colour regionMean(const std::vector<uint8_t>& rgba, int width, int left, int top, int right,
                  int bottom);

// A tight YUV 4:2:0 picture (width x height luma, then the two half-size chroma planes) as RGBA,
// by the video output's own conversion matrix: what its shader makes of the same samples.
std::vector<uint8_t> outputRgba(const std::vector<uint8_t>& yuv420, int width, int height);

// The largest difference of the mean colours of a grid of columns x rows regions of two RGBA
// pictures of the same size.
double largestRegionDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                               int width, int height, int columns, int rows);

// How much neighbouring rows of a luma plane differ, on average per sample: a woven picture of
// moving content combs, so its rows differ far more than a whole picture's.
double rowDifference(const uint8_t* luma, int width, int height, int stride);

// A video output that keeps picture `wanted` drawn (counted from 0) as tight planes, read the
// way the output contract lays them out (chroma rows half the luma stride).
class KeptPictureRender : public VideoRender {
  public:
    explicit KeptPictureRender(int wanted = 0) : wanted_(wanted) {}
    void setShape(const PictureShape& shape) override;
    void draw(const uint8_t* luma, const uint8_t* blue, const uint8_t* red, uint32_t width,
              uint32_t height, uint32_t stride) override;
    void present() override {}

    bool kept();
    // Luma, then blue and red difference planes, each tight.
    std::vector<uint8_t> yuv420();
    int width();
    int height();
    PictureShape shape();

  private:
    std::mutex lock_;  // guards everything below
    const int wanted_;
    int drawn_ = 0;
    bool kept_ = false;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> planes_;
    PictureShape shape_, keptShape_;
};

}  // namespace lorvane::test
