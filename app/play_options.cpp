#include "app/play_options.h"

#include "player/equalizer_presets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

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
        .option("secondary-sub", "N", "show subtitle stream N of --list-subs at the top as well")
        .flag("list-subs", "print the subtitle streams and stop")
        .option("sub-log", "PATH.csv", "write one CSV row per subtitle shown or hidden")
        .option("screenshot", "PNG", "save the window as a PNG when --quit-after ends the play")
        .option("quit-after", "SECONDS", "leave as the back action does after so many seconds")
        .option("backend", "auto|engine|system", "who plays (default: auto)")
        .option("deinterlace", "auto|yes|no",
                "interlaced pictures made whole: when marked, always or never (default: the "
                "preference)")
        .option("speed", "X", "play at X times the speed, 0.25 to 4, the pitch kept")
        .option("volume", "PERCENT", "the output's volume, 0 to 150 (above 100 softly limited)")
        .option("audio-delay", "SECONDS", "the sound that much after the pictures (or before)")
        .option("sub-delay", "SECONDS", "the subtitles that much after their times (or before)")
        .option("ab-loop", "A,B", "play from A to B seconds over and over")
        .option("alang", "LANG,...", "a new video's sound in the first of these languages")
        .option("slang", "LANG,...", "a new video's subtitles in the first of these languages")
        .option("replaygain", "off|track|album", "even songs out by their ReplayGain tags");
    return line;
}

namespace {

// The values of one command line, each checked as it is read: false, with `error` set, for one
// that makes no sense.
class OptionReader {
  public:
    OptionReader(const CommandLine& line, std::string& error) : line_(line), error_(error) {}

    bool has(const char* name) const { return line_.isSet(name); }

    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    // A value that may not be empty.
    bool text(const char* name, const char* needs, std::string& into) {
        if (!has(name)) {
            return true;
        }
        into = line_.value(name);
        return !into.empty() || fail(std::string("--") + name + " needs " + needs);
    }

    template <typename Number>
    bool number(const char* name, double lowest, double highest, const char* message,
                std::optional<Number>& into) {
        if (!has(name)) {
            return true;
        }
        const std::string value = line_.value(name);
        char* end = nullptr;
        const double number = std::is_integral_v<Number>
                                  ? static_cast<double>(std::strtol(value.c_str(), &end, 10))
                                  : std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(number >= lowest && number <= highest)) {
            return fail(message);
        }
        into = static_cast<Number>(number);
        return true;
    }

    // The place of the value in `choices`.
    bool choice(const char* name, const std::vector<std::string>& choices, const char* message,
                std::optional<int>& into) {
        if (!has(name)) {
            return true;
        }
        const auto found = std::find(choices.begin(), choices.end(), line_.value(name));
        if (found == choices.end()) {
            return fail(message);
        }
        into = static_cast<int>(found - choices.begin());
        return true;
    }

  private:
    const CommandLine& line_;
    std::string& error_;
};

bool readOutputs(OptionReader& read, const CommandLine& line, PlayOptions& options) {
    if (!read.text("audio-out", "device, null or a WAV file", options.audioOut)) {
        return false;
    }
    if (read.has("eq")) {
        options.gains = parseEqualizerGains(line.value("eq"));
        if (!options.gains) {
            return read.fail(
                "--eq needs a preset name or ten gains in dB, such as 0,0,3,0,0,0,0,0,0,0");
        }
    }
    std::optional<int> videoOut;
    if (!read.choice("video-out", {"window", "null"}, "--video-out needs window or null",
                     videoOut)) {
        return false;
    }
    if (videoOut) {
        options.videoOut = line.value("video-out");
    }
    return read.number("start", 0, 1, "--start needs a fraction of the duration from 0 to 1",
                       options.start) &&
           read.text("sync-log", "a file name", options.syncLog) &&
           read.text("sub-log", "a file name", options.subtitleLog) &&
           read.text("screenshot", "a PNG file name", options.screenshot) &&
           read.text("events", "a path", options.events);
}

bool readList(OptionReader& read, PlayOptions& options) {
    if (!read.number("sub", -1, 9999, "--sub needs a subtitle stream number from --list-subs",
                     options.subtitle) ||
        !read.number("secondary-sub", -1, 9999,
                     "--secondary-sub needs a subtitle stream number from --list-subs",
                     options.secondarySubtitle) ||
        !read.choice("repeat", {"none", "all", "one"}, "--repeat needs none, all or one",
                     options.repeat)) {
        return false;
    }
    options.listSubtitles = read.has("list-subs");
    if (read.has("shuffle") && read.has("no-shuffle")) {
        return read.fail("--shuffle and --no-shuffle contradict each other");
    }
    if (read.has("shuffle") || read.has("no-shuffle")) {
        options.shuffle = read.has("shuffle");
    }
    std::optional<int> current;
    if (!read.number("current", 0, 1'000'000, "--current needs the number of an item, from 0",
                     current)) {
        return false;
    }
    options.current = current.value_or(0);
    return true;
}

bool readEnding(OptionReader& read, const CommandLine& line, PlayOptions& options) {
    std::optional<int> backend;
    if (!read.number("quit-after", 0, HUGE_VAL, "--quit-after needs a number of seconds",
                     options.quitAfter) ||
        !read.choice("backend", {"auto", "engine", "system"},
                     "--backend needs auto, engine or system", backend)) {
        return false;
    }
    if (backend) {
        options.backend = line.value("backend");
    }
    // In the order of the preference's values.
    return read.choice("deinterlace", {"auto", "yes", "no"}, "--deinterlace needs auto, yes or no",
                       options.deinterlace);
}

// "A,B" in seconds, A before B.
std::optional<std::pair<double, double>> parseLoop(const std::string& text) {
    char* end = nullptr;
    const double start = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != ',') {
        return std::nullopt;
    }
    const char* second = end + 1;
    const double stop = std::strtod(second, &end);
    if (end == second || *end != '\0' || !(start >= 0 && stop > start)) {
        return std::nullopt;
    }
    return std::pair{start, stop};
}

// How the person at the player would have set playback up.
bool readPlayback(OptionReader& read, const CommandLine& line, PlayOptions& options) {
    for (const auto& [name, into] : {std::pair{"alang", &options.audioLanguages},
                                     std::pair{"slang", &options.subtitleLanguages}}) {
        std::string codes;
        if (!read.text(name, "language codes such as en,fr", codes)) {
            return false;
        }
        if (read.has(name)) {
            *into = codes;
        }
    }
    std::optional<int> replayGain;
    if (!read.choice("replaygain", {"off", "track", "album"},
                     "--replaygain needs off, track or album", replayGain)) {
        return false;
    }
    if (replayGain) {
        options.replayGain = line.value("replaygain");
    }
    if (read.has("ab-loop")) {
        options.loop = parseLoop(line.value("ab-loop"));
        if (!options.loop) {
            return read.fail(
                "--ab-loop needs two times in seconds, the first before the second: "
                "A,B");
        }
    }
    return read.number("speed", 0.25, 4, "--speed needs a factor from 0.25 to 4", options.speed) &&
           read.number("volume", 0, 150, "--volume needs a percentage from 0 to 150",
                       options.volume) &&
           read.number("audio-delay", -60, 60, "--audio-delay needs seconds from -60 to 60",
                       options.audioDelay) &&
           read.number("sub-delay", -60, 60, "--sub-delay needs seconds from -60 to 60",
                       options.subtitleDelay);
}

// What the options say together.
bool checkTogether(OptionReader& read, const PlayOptions& options) {
    if (options.sources.empty()) {
        return read.fail("nothing to play: give a FILE or URL");
    }
    if (!options.screenshot.empty() && !options.quitAfter) {
        return read.fail("--screenshot needs --quit-after to say when");
    }
    // The system player brings its own sound output: a device, or nothing.
    if (options.backend == "system" && options.audioOut != "device" && options.audioOut != "null") {
        return read.fail("--backend=system plays to --audio-out=device or null");
    }
    if (static_cast<std::size_t>(options.current) >= options.sources.size()) {
        return read.fail("--current names no item: there are " +
                         std::to_string(options.sources.size()));
    }
    return true;
}

}  // namespace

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
    OptionReader read(line, error);
    options.home = line.home();
    options.sources = line.positional();
    if (!readOutputs(read, line, options) || !readList(read, options) ||
        !readEnding(read, line, options) || !readPlayback(read, line, options) ||
        !checkTogether(read, options)) {
        return std::nullopt;
    }
    return options;
}

}  // namespace lorvane
