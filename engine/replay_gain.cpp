/*
 * Reads the gain and peak values FFmpeg attaches to a stream and turns them into one linear volume
 * factor.
 */
#include "engine/replay_gain.h"

#include <algorithm>
#include <climits>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/replaygain.h>
}

namespace lorvane {

ReplayGainTags replayGainOf(const AVStream* stream) {
    ReplayGainTags tags;
    if (!stream) {
        return tags;
    }
    size_t size = 0;
    const auto* gain = reinterpret_cast<const AVReplayGain*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_REPLAYGAIN, &size));
    if (!gain || size < sizeof(AVReplayGain)) {
        return tags;
    }
    // INT32_MIN marks an unknown gain and 0 an unknown peak. Both are stored in units of 1/100000,
    // so -650000 is -6.5 dB and a peak of 98000 is 0.98.
    if (gain->track_gain != INT32_MIN) {
        tags.trackGain = gain->track_gain / 100000.0;
    }
    if (gain->track_peak != 0) {
        tags.trackPeak = gain->track_peak / 100000.0;
    }
    if (gain->album_gain != INT32_MIN) {
        tags.albumGain = gain->album_gain / 100000.0;
    }
    if (gain->album_peak != 0) {
        tags.albumPeak = gain->album_peak / 100000.0;
    }
    return tags;
}

float replayGainFactor(const ReplayGainTags& tags, bool album, double preamp) {
    const auto gain = album ? (tags.albumGain ? tags.albumGain : tags.trackGain)
                            : (tags.trackGain ? tags.trackGain : tags.albumGain);
    // Without a gain the preamp is not applied either.
    if (!gain) {
        return 1.0f;
    }
    const auto peak = album ? (tags.albumPeak ? tags.albumPeak : tags.trackPeak)
                            : (tags.trackPeak ? tags.trackPeak : tags.albumPeak);
    double factor = std::pow(10.0, (*gain + preamp) / 20.0);
    if (peak && *peak > 0) {
        // With a gain of 6 dB, no preamp and a peak of 0.8, the factor of about 2.0 is cut to
        // 1.25.
        factor = std::min(factor, 1.0 / *peak);
    }
    return static_cast<float>(factor);
}

}  // namespace lorvane
