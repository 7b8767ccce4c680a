#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "subtitles/subtitle_style.h"

struct ass_library;
struct ass_renderer;
struct ass_track;
struct ass_image;

namespace lorvane {

// A font a container carries for its scripts (a Matroska attachment).
struct AttachedFont {
    std::string name;
    std::string data;
};

// One subtitle track inside libass: its header and styles, its events as the decoder hands them
// ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text"), its fonts (the attached
// ones, then fontconfig's), rendered at a moment into a frame of the picture's size. Plain text
// gets a header of its own, made from the user's style; a script keeps its styles unless the
// user overrides them. Not thread-safe: the owner serialises calls.
class AssTrackRenderer {
  public:
    // `header` is the decoder's script header; `plainText` says the track is not ASS or SSA.
    AssTrackRenderer(const std::string& header, bool plainText, std::vector<AttachedFont> fonts,
                     const SubtitleStyle& style);
    ~AssTrackRenderer();
    AssTrackRenderer(const AssTrackRenderer&) = delete;
    AssTrackRenderer& operator=(const AssTrackRenderer&) = delete;

    void addEvent(const std::string& line, int64_t startMs, int64_t durationMs);
    // Moves the bottom lines to `position` (percent of the height from the top); true when that
    // changed anything.
    bool setPosition(int position);
    // The images shown at `ms` in a width x height frame; `changed` is set when they differ
    // from the last call's.
    ass_image* render(int64_t ms, int width, int height, bool& changed);

    // The header plain text gets for `style`: one bottom-centred Default style.
    static std::string plainTextHeader(const SubtitleStyle& style);

  private:
    void applyOverride(const SubtitleStyle& style);
    void release();

    ass_library* library_ = nullptr;
    ass_renderer* renderer_ = nullptr;
    ass_track* track_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int position_ = SubtitleStyle::kLowestPosition;
};

// Blends libass's images over a premultiplied RGBA canvas of `width` x `height`.
void blendAssImages(const ass_image* images, uint32_t width, uint32_t height,
                    std::vector<uint8_t>& rgba);

}  // namespace lorvane
