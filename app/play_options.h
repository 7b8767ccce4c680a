#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lorvane {

// What `lorvane play` was asked to do.
struct PlayOptions {
    std::string source;
    std::string audioOut = "device";  // "device", "null" or the path of a WAV file
    std::optional<std::vector<float>> gains;
    std::string videoOut;         // "window" or "null"; empty: window with a display
    std::optional<double> start;  // fraction of the duration to seek to first
    std::string syncLog;          // CSV of presented pictures, when not empty
    std::optional<int> subtitle;  // subtitle stream to show, from the list
    bool listSubtitles = false;   // print the subtitle streams and stop
    std::string subtitleLog;      // CSV of subtitle shows and hides, when not empty

    // Empty, with `error` set, for arguments that make no sense.
    static std::optional<PlayOptions> parse(const std::vector<std::string>& arguments,
                                            std::string& error);
};

}  // namespace lorvane
