#pragma once

#include <cstdint>
#include <memory>

namespace lorvane {

// How a stream's pictures are meant to be seen: turned clockwise by `rotation` degrees (0, 90,
// 180 or 270) and each sample `sampleAspectNumerator` / `sampleAspectDenominator` as wide as it
// is tall (1:1 for square samples).
struct PictureShape {
    int rotation = 0;
    int sampleAspectNumerator = 1;
    int sampleAspectDenominator = 1;

    double sampleAspect() const {
        return sampleAspectNumerator > 0 && sampleAspectDenominator > 0
                   ? static_cast<double>(sampleAspectNumerator) / sampleAspectDenominator
                   : 1.0;
    }
    bool operator==(const PictureShape&) const = default;
};
class SubtitleComposer;

// Where the engine draws its planar YUV 4:2:0 pictures. Implementations live with the outputs.
class VideoRender {
  public:
    virtual ~VideoRender() = default;

    // The shape of the pictures drawn from now on; outputs that only count pictures ignore it.
    virtual void setShape(const PictureShape&) {}

    // Draws one picture: the luma plane is stride x height bytes, each chroma plane
    // (stride / 2) x (height / 2). All-null planes with zero sizes redraw the current picture.
    virtual void draw(const uint8_t* luma, const uint8_t* blueDifference,
                      const uint8_t* redDifference, uint32_t width, uint32_t height,
                      uint32_t stride) = 0;
    // Shows what draw drew.
    virtual void present() = 0;
    // The stream time (ns) of the picture the next draw draws; the subtitles are drawn for it.
    virtual void setPictureTime(int64_t) {}
    // Draws the subtitles of `composer` over the pictures from now on (none when empty); false
    // when this output cannot, and the text goes to the subtitle render instead.
    virtual bool setSubtitleComposer(std::shared_ptr<SubtitleComposer>) { return false; }
    // A second track drawn at the top, smaller (none when empty).
    virtual void setSecondarySubtitleComposer(std::shared_ptr<SubtitleComposer>) {}
};

}  // namespace lorvane
