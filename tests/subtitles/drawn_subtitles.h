#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/gl_video_render.h"
#include "output/headless_gl_target.h"

namespace lorvane::test {

// What a person sees of a drawn picture, region by region: how many pixels of a kind it holds.
struct DrawnPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    struct Region {
        int left, top, right, bottom;  // right and bottom exclusive
    };
    enum class Kind { White, Red, Green, Yellow, Coloured };

    int count(Region region, Kind kind) const;
    // Writes the picture as a PNG (with FFmpeg), for a person to look at.
    void save(const std::string& path) const;
};

// What mpv shows of track `track` (0 the first) of `path` at `seconds`, at the video's size
// (mpv --vo=image): the reference a drawing is compared with.
DrawnPicture mpvReference(const std::string& path, int track, double seconds);

// The cells of a columns x rows grid over `picture` that carry subtitle pixels, row by row.
std::vector<bool> subtitleCells(const DrawnPicture& picture, int columns, int rows);

// The flat grey 320 x 240 picture the subtitle media shows, drawn at `time` (ns) with the
// composer of the track `track` of `path`, as the video view paints it into a target of the
// given size. The track is decoded up to its end first, as a player that has played that far.
class SubtitleDrawing {
  public:
    SubtitleDrawing(const std::string& path, int track, int targetWidth, int targetHeight);
    ~SubtitleDrawing();

    DrawnPicture at(int64_t time);
    GLVideoRender& render();
    // The container's first timestamp (ns): where a transport stream's clock starts.
    int64_t startTime() const { return startTime_; }

  private:
    struct State;
    std::unique_ptr<State> state_;
    int64_t startTime_ = 0;
};

}  // namespace lorvane::test
