#pragma once

#include <optional>
#include <vector>

namespace lorvane {

// Everything the person at the player can set about how the current file plays. The session
// owns the one copy that counts and hands the whole of it to a back end whenever any part
// changes; a back end applies what differs from what it applied last.
struct PlaybackParameters {
    // Output gain after the equalizer; 1 is the file's own level.
    float volume = 1.0f;
    // Playing rate; the pitch stays.
    double speed = 1.0;
    // Seconds the sound comes after the pictures (negative: before).
    double audioDelay = 0;
    // Seconds the subtitles come after their own times.
    double subtitleDelay = 0;
    // Ten bands, dB.
    std::vector<float> equalizerGains = std::vector<float>(10, 0.0f);
    // The picture fills the view (cropping) instead of fitting into it.
    bool fill = false;
    // The loudness correction of the file's ReplayGain tags, and the preamp added to it (dB).
    enum class ReplayGain { Off, Track, Album };
    ReplayGain replayGain = ReplayGain::Off;
    double replayGainPreamp = 0;
    // The stretch played over and over, seconds from the start; both set or neither.
    std::optional<double> loopStart;
    std::optional<double> loopEnd;

    bool operator==(const PlaybackParameters&) const = default;
};

}  // namespace lorvane
