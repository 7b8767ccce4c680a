#pragma once

#include <cstdint>
#include <vector>

namespace lorvane {

// The subtitles shown at one moment as one picture over the video: RGBA with premultiplied
// alpha, rows top first, at the size the composer was asked for.
struct SubtitleCanvas {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    bool blank = true;  // nothing is shown
    // The rows that may hold anything; a composer clears only those for the next moment.
    uint32_t usedTop = 0;
    uint32_t usedBottom = 0;
};

// Draws a subtitle track as it stands at a given moment. Called from the thread that paints the
// video while the track's decoder adds events on its own thread.
class SubtitleComposer {
  public:
    virtual ~SubtitleComposer() = default;

    // Draws what is shown at `time` (ns) over a width x height picture into `canvas`; false
    // when the canvas already holds exactly that, so nothing needs uploading again.
    virtual bool compose(int64_t time, uint32_t width, uint32_t height, SubtitleCanvas& canvas) = 0;
};

}  // namespace lorvane
