#pragma once

#include <cstdint>
#include <limits>
#include <vector>

struct AVSubtitle;

namespace lorvane {

// The pictures of a picture subtitle track (PGS, VobSub, DVB) by time. Each display set a decoder
// hands over replaces what was shown: a set without pictures is a "clear", and a set that gives
// no end lasts until the next one.
class PictureSubtitles {
  public:
    static constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

    struct Picture {
        int64_t start = 0;  // ns
        int64_t end = kForever;
        int x = 0, y = 0, width = 0, height = 0;  // on the decoder's canvas
        uint32_t canvasWidth = 0, canvasHeight = 0;
        std::vector<uint8_t> rgba;  // premultiplied
        bool forced = false;
        uint64_t id = 0;
    };

    // A decoded display set at `time` (ns, the packet's), on a canvasWidth x canvasHeight canvas
    // (0 for the picture's own size).
    void add(const AVSubtitle& subtitle, int64_t time, uint32_t canvasWidth, uint32_t canvasHeight);
    void clear() { pictures_.clear(); }

    // The ids of the pictures shown at `time`, in the order drawn.
    std::vector<uint64_t> shownAt(int64_t time) const;
    // Draws the pictures shown at `time`, scaled from their canvas, over `rgba`; widens
    // [top, bottom) to the rows drawn.
    void draw(int64_t time, uint32_t width, uint32_t height, std::vector<uint8_t>& rgba,
              uint32_t& top, uint32_t& bottom) const;

  private:
    std::vector<Picture> pictures_;  // by start
    uint64_t nextId_ = 1;
};

}  // namespace lorvane
