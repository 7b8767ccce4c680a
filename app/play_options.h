#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

namespace lorvane {

// What `lorvane play` was asked to do.
struct PlayOptions {
    std::vector<std::string> sources;  // files or URLs, played as one list
    std::string audioOut = "device";   // "device", "null" or the path of a WAV file
    std::optional<std::vector<float>> gains;
    std::string videoOut;                  // "window" or "null"; empty: window with a display
    std::optional<double> start;           // fraction of the duration to seek to first
    std::string syncLog;                   // CSV of presented pictures, when not empty
    std::optional<int> subtitle;           // subtitle stream to show, from the list
    std::optional<int> secondarySubtitle;  // another one at the top
    bool listSubtitles = false;            // print the subtitle streams and stop
    std::string subtitleLog;               // CSV of subtitle shows and hides, when not empty
    std::optional<int> repeat;             // 0 none, 1 all, 2 one; else as the file manager would
    std::optional<bool> shuffle;           // else as the file manager would
    int current = 0;                       // the item to start with
    std::string home;                      // the home whose database keeps resume points
    std::string events;                    // JSON lines of the player's events, when not empty
    std::string screenshot;           // PNG of the window, taken when --quit-after ends the play
    std::optional<double> quitAfter;  // seconds after which the command leaves as back does
    // "auto" (the player screen's choice), "engine" or "system".
    std::string backend = "auto";
    // 0 when the stream says so, 1 always, 2 never; else the preference.
    std::optional<int> deinterlace;
    std::optional<double> speed;                    // 0.25 to 4, the pitch kept
    std::optional<double> volume;                   // percent, 0 to 150
    std::optional<double> audioDelay;               // seconds the sound comes after the pictures
    std::optional<double> subtitleDelay;            // seconds the subtitles come after their times
    std::optional<std::pair<double, double>> loop;  // --ab-loop=A,B: seconds
    std::optional<std::string> audioLanguages;      // --alang: ISO 639 codes, comma-separated
    std::optional<std::string> subtitleLanguages;   // --slang
    std::optional<std::string> replayGain;          // --replaygain: off, track or album
    bool help = false;                              // --help: print the options and stop

    // The options `lorvane play` takes.
    static CommandLine commandLine();

    // Empty, with `error` set, for arguments that make no sense.
    static std::optional<PlayOptions> parse(const std::vector<std::string>& arguments,
                                            std::string& error);
};

}  // namespace lorvane
