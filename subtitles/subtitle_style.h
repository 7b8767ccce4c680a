#pragma once

#include <cstdint>

namespace lorvane {

// How the user wants text subtitles drawn, in the portable core's terms: colours as 0xRRGGBBAA,
// the font size in the settings' points (24 is the usual size), whether those also replace the
// styles an ASS script brings, and where the bottom lines sit.
struct SubtitleStyle {
    static constexpr int kDefaultFontSize = 24;
    static constexpr int kHighestPosition = 0;
    static constexpr int kLowestPosition = 100;

    uint32_t textColour = 0xFFFFFFFF;
    uint32_t borderColour = 0x000000FF;
    int fontSize = kDefaultFontSize;
    bool overrideAssStyles = false;
    // Percent of the picture's height from its top at which the bottom lines stand.
    int position = kLowestPosition;

    bool operator==(const SubtitleStyle&) const = default;

    // What the player applies to the next track drawn; any thread.
    static SubtitleStyle current();
    static void setCurrent(const SubtitleStyle& style);
};

}  // namespace lorvane
