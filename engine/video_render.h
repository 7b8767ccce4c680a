#pragma once

#include <cstdint>
#include <memory>

namespace lorvane {

class SubtitleComposer;

// Where the engine draws its planar YUV 4:2:0 pictures. Implementations live with the outputs.
class VideoRender {
  public:
    virtual ~VideoRender() = default;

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
