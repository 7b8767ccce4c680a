/*
 * Formats byte counts, media details, playback times and file names as short texts, working from
 * the arguments alone. detailsText and positionText return an empty string when the record lacks
 * what they need.
 */
#include "library/file_item_text.h"

#include <cmath>
#include <cstdio>

namespace lorvane {
namespace {

// The result is cut at 127 characters, so codec and artist names are joined as std::string
// instead.
std::string format(const char* pattern, auto... values) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

struct TimeSplit {
    int hours;
    int minutes;
    int seconds;
};

TimeSplit splitTime(double t) {
    int seconds = static_cast<int>(std::round(std::fmod(t, 60.0)));
    int minutes = static_cast<int>(std::floor(std::fmod(t / 60.0, 60.0)));
    int hours = static_cast<int>(std::floor(t / 3600.0));
    // Rounding can give 60: 3599.7 splits into 59 minutes and 60 seconds, which carries to
    // 01:00:00.
    if (seconds == 60) {
        seconds = 0;
        if (++minutes == 60) {
            minutes = 0;
            ++hours;
        }
    }
    return {hours, minutes, seconds};
}

std::string clockText(double t) {
    const TimeSplit time = splitTime(t);
    return format("%02d:%02d:%02d", time.hours, time.minutes, time.seconds);
}

}  // namespace

std::string sizeText(uint64_t bytes) {
    if (bytes <= 1024) {
        return format("%d %s", static_cast<int>(bytes), "b");
    }
    static const char* const units[] = {"b", "Kb", "Mb", "Gb"};
    double value = static_cast<double>(bytes);
    int divisions = 0;
    // The comparison is strict, so 1048576 bytes stop at "1024 Kb"; beyond Gb the number just
    // grows.
    while (value > 1024 && divisions < 3) {
        value /= 1024;
        ++divisions;
    }
    const double whole = std::floor(value);
    // A fraction below a tenth is dropped: 2100 bytes give "2 Kb", 1536 give "1.5 Kb".
    if (value - whole < 0.1) {
        return format("%d %s", static_cast<int>(whole), units[divisions]);
    }
    return format("%1.1f %s", value, units[divisions]);
}

std::string detailsText(const MediaFile& file) {
    std::string text;
    if (file.mediaType == MediaTypeVideo) {
        if (file.width != 0 && file.height != 0) {
            text = format("%dx%d", file.width, file.height);
        }
        if (file.videoCodec && file.audioCodec) {
            if (!text.empty()) {
                text += ", ";
            }
            text += *file.videoCodec + "/" + *file.audioCodec;
        }
    } else if (file.mediaType == MediaTypeAudio && file.artist && file.album) {
        text = *file.artist + " - " + *file.album;
    }
    return text;
}

std::string positionText(const MediaFile& file, bool rememberAudioPosition) {
    if (file.duration == 0) {
        return {};
    }
    if (file.mediaType == MediaTypeVideo || rememberAudioPosition) {
        // The position is a fraction of the duration: 0.25 of 200 seconds gives
        // "00:00:50/00:03:20".
        return clockText(file.position * file.duration) + "/" + clockText(file.duration);
    }
    if (file.mediaType == MediaTypeAudio) {
        return clockText(file.duration);
    }
    return {};
}

std::string rowName(const std::string& filename) {
    constexpr std::string_view kStream = ".stream";
    // The strict size test keeps a file named just ".stream" from ending up with an empty name.
    if (filename.size() > kStream.size() && filename.ends_with(kStream)) {
        return filename.substr(0, filename.size() - kStream.size());
    }
    return filename;
}

}  // namespace lorvane
