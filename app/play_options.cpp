#include "app/play_options.h"

#include "player/equalizer_presets.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace lorvane {

namespace {

bool takeValue(const std::string& argument, const std::string& name, std::string& value) {
    const std::string prefix = "--" + name + "=";
    if (argument.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    value = argument.substr(prefix.size());
    return true;
}

}  // namespace

std::optional<PlayOptions> PlayOptions::parse(const std::vector<std::string>& arguments,
                                              std::string& error) {
    PlayOptions options;
    for (const auto& argument : arguments) {
        std::string value;
        if (takeValue(argument, "audio-out", value)) {
            if (value.empty()) {
                error = "--audio-out needs device, null or a WAV file";
                return std::nullopt;
            }
            options.audioOut = value;
        } else if (takeValue(argument, "eq", value)) {
            options.gains = parseEqualizerGains(value);
            if (!options.gains) {
                error = "--eq needs a preset name or ten gains in dB, such as 0,0,3,0,0,0,0,0,0,0";
                return std::nullopt;
            }
        } else if (takeValue(argument, "video-out", value)) {
            if (value != "window" && value != "null") {
                error = "--video-out needs window or null";
                return std::nullopt;
            }
            options.videoOut = value;
        } else if (takeValue(argument, "start", value)) {
            char* end = nullptr;
            const double fraction = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(fraction >= 0 && fraction <= 1)) {
                error = "--start needs a fraction of the duration from 0 to 1";
                return std::nullopt;
            }
            options.start = fraction;
        } else if (takeValue(argument, "sync-log", value)) {
            if (value.empty()) {
                error = "--sync-log needs a file name";
                return std::nullopt;
            }
            options.syncLog = value;
        } else if (takeValue(argument, "sub", value)) {
            char* end = nullptr;
            const long index = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || index < -1 || index > 9999) {
                error = "--sub needs a subtitle stream number from --list-subs";
                return std::nullopt;
            }
            options.subtitle = static_cast<int>(index);
        } else if (argument == "--list-subs") {
            options.listSubtitles = true;
        } else if (takeValue(argument, "sub-log", value)) {
            if (value.empty()) {
                error = "--sub-log needs a file name";
                return std::nullopt;
            }
            options.subtitleLog = value;
        } else if (takeValue(argument, "repeat", value)) {
            const char* modes[] = {"none", "all", "one"};
            const auto found = std::find(std::begin(modes), std::end(modes), value);
            if (found == std::end(modes)) {
                error = "--repeat needs none, all or one";
                return std::nullopt;
            }
            options.repeat = static_cast<int>(found - std::begin(modes));
        } else if (argument == "--shuffle") {
            options.shuffle = true;
        } else if (argument == "--no-shuffle") {
            options.shuffle = false;
        } else if (takeValue(argument, "current", value)) {
            char* end = nullptr;
            const long index = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || index < 0 || index > 1'000'000) {
                error = "--current needs the number of an item, from 0";
                return std::nullopt;
            }
            options.current = static_cast<int>(index);
        } else if (takeValue(argument, "screenshot", value)) {
            if (value.empty()) {
                error = "--screenshot needs a PNG file name";
                return std::nullopt;
            }
            options.screenshot = value;
        } else if (takeValue(argument, "quit-after", value)) {
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(seconds >= 0)) {
                error = "--quit-after needs a number of seconds";
                return std::nullopt;
            }
            options.quitAfter = seconds;
        } else if (takeValue(argument, "backend", value)) {
            if (value != "auto" && value != "engine" && value != "system") {
                error = "--backend needs auto, engine or system";
                return std::nullopt;
            }
            options.backend = value;
        } else if (takeValue(argument, "home", value) || takeValue(argument, "events", value)) {
            if (value.empty()) {
                error = argument + " needs a path";
                return std::nullopt;
            }
            (argument.compare(0, 7, "--home=") == 0 ? options.home : options.events) = value;
        } else if (argument.compare(0, 2, "--") == 0) {
            error = "unknown option " + argument;
            return std::nullopt;
        } else {
            options.sources.push_back(argument);
        }
    }
    if (options.sources.empty()) {
        error = "nothing to play: give a FILE or URL";
        return std::nullopt;
    }
    if (!options.screenshot.empty() && !options.quitAfter) {
        error = "--screenshot needs --quit-after to say when";
        return std::nullopt;
    }
    // The system player brings its own sound output: a device, or nothing.
    if (options.backend == "system" && options.audioOut != "device" && options.audioOut != "null") {
        error = "--backend=system plays to --audio-out=device or null";
        return std::nullopt;
    }
    if (static_cast<std::size_t>(options.current) >= options.sources.size()) {
        error = "--current names no item: there are " + std::to_string(options.sources.size());
        return std::nullopt;
    }
    return options;
}

}  // namespace lorvane
