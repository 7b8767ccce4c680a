#pragma once

#include <optional>

struct AVStream;

namespace lorvane {

// What a file's REPLAYGAIN_* tags say (ID3 TXXX, Vorbis comments, APE, as FFmpeg reads them):
// gains in dB, peaks as a fraction of full scale; each empty when absent.
struct ReplayGainTags {
    std::optional<double> trackGain;
    std::optional<double> trackPeak;
    std::optional<double> albumGain;
    std::optional<double> albumPeak;
};

ReplayGainTags replayGainOf(const AVStream* stream);

// The factor the sound is scaled by: the track's or the album's gain (the other where only it is
// known) plus `preamp` dB, held down so the tagged peak stays within full scale; 1 when nothing
// is known or `album`/`track` are both off.
float replayGainFactor(const ReplayGainTags& tags, bool album, double preamp);

}  // namespace lorvane
