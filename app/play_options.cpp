#include "app/play_options.h"

#include "player/equalizer_presets.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace lorvane {

CommandLine PlayOptions::commandLine() {
    CommandLine line("play", "FILE|URL|ipod-library://item/ID... [OPTIONS]",
                     "Plays the sources as one list, the way the player screen does.");
    line.option("audio-out", "device|null|PATH.wav", "where the sound goes (default: device)")
        .option("video-out", "window|null", "the player window, or no pictures")
        .option("repeat", "none|all|one", "repeat mode (default: the preference)")
        .flag("shuffle", "shuffle the list")
        .flag("no-shuffle", "keep the list's order")
        .option("current", "N", "the item to start with, from 0")
        .homeOption()
        .option("events", "PATH", "write the player's events there, one JSON object a line")
        .option("start", "FRACTION", "start the first item at this fraction of its duration")
        .option("eq", "PRESET|g1,...,g10", "an equalizer preset or ten gains in dB")
        .option("sync-log", "PATH.csv", "write one CSV row per presented picture")
        .option("sub", "N", "show subtitle stream N of --list-subs (-1: none)")
        .flag("list-subs", "print the subtitle streams and stop")
        .option("sub-log", "PATH.csv", "write one CSV row per subtitle shown or hidden")
        .option("screenshot", "PNG", "save the window as a PNG when --quit-after ends the play")
        .option("quit-after", "SECONDS", "leave as the back action does after so many seconds")
        .option("backend", "auto|engine|system", "who plays (default: auto)");
    return line;
}

std::optional<PlayOptions> PlayOptions::parse(const std::vector<std::string>& arguments,
                                              std::string& error) {
    PlayOptions options;
    CommandLine line = commandLine();
    if (!line.read(arguments, error)) {
        return std::nullopt;
    }
    if (line.helpAsked()) {
        options.help = true;
        return options;
    }
    const auto has = [&line](const char* name) { return line.isSet(name); };
    options.home = line.home();
    if (has("audio-out")) {
        options.audioOut = line.value("audio-out");
        if (options.audioOut.empty()) {
            error = "--audio-out needs device, null or a WAV file";
            return std::nullopt;
        }
    }
    if (has("eq")) {
        options.gains = parseEqualizerGains(line.value("eq"));
        if (!options.gains) {
            error = "--eq needs a preset name or ten gains in dB, such as 0,0,3,0,0,0,0,0,0,0";
            return std::nullopt;
        }
    }
    if (has("video-out")) {
        options.videoOut = line.value("video-out");
        if (options.videoOut != "window" && options.videoOut != "null") {
            error = "--video-out needs window or null";
            return std::nullopt;
        }
    }
    if (has("start")) {
        const std::string value = line.value("start");
        char* end = nullptr;
        const double fraction = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(fraction >= 0 && fraction <= 1)) {
            error = "--start needs a fraction of the duration from 0 to 1";
            return std::nullopt;
        }
        options.start = fraction;
    }
    const auto path = [&](const char* name, const char* needs, std::string& into) {
        if (!has(name)) {
            return true;
        }
        into = line.value(name);
        if (into.empty()) {
            error = std::string("--") + name + " needs " + needs;
        }
        return !into.empty();
    };
    if (!path("sync-log", "a file name", options.syncLog) ||
        !path("sub-log", "a file name", options.subtitleLog) ||
        !path("screenshot", "a PNG file name", options.screenshot) ||
        !path("events", "a path", options.events)) {
        return std::nullopt;
    }
    if (has("sub")) {
        const std::string value = line.value("sub");
        char* end = nullptr;
        const long index = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || index < -1 || index > 9999) {
            error = "--sub needs a subtitle stream number from --list-subs";
            return std::nullopt;
        }
        options.subtitle = static_cast<int>(index);
    }
    options.listSubtitles = has("list-subs");
    if (has("repeat")) {
        const char* modes[] = {"none", "all", "one"};
        const auto found = std::find(std::begin(modes), std::end(modes), line.value("repeat"));
        if (found == std::end(modes)) {
            error = "--repeat needs none, all or one";
            return std::nullopt;
        }
        options.repeat = static_cast<int>(found - std::begin(modes));
    }
    if (has("shuffle") && has("no-shuffle")) {
        error = "--shuffle and --no-shuffle contradict each other";
        return std::nullopt;
    }
    if (has("shuffle") || has("no-shuffle")) {
        options.shuffle = has("shuffle");
    }
    if (has("current")) {
        const std::string value = line.value("current");
        char* end = nullptr;
        const long index = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || index < 0 || index > 1'000'000) {
            error = "--current needs the number of an item, from 0";
            return std::nullopt;
        }
        options.current = static_cast<int>(index);
    }
    if (has("quit-after")) {
        const std::string value = line.value("quit-after");
        char* end = nullptr;
        const double seconds = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(seconds >= 0)) {
            error = "--quit-after needs a number of seconds";
            return std::nullopt;
        }
        options.quitAfter = seconds;
    }
    if (has("backend")) {
        options.backend = line.value("backend");
        if (options.backend != "auto" && options.backend != "engine" &&
            options.backend != "system") {
            error = "--backend needs auto, engine or system";
            return std::nullopt;
        }
    }
    options.sources = line.positional();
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
