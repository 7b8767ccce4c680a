#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/wav_recording.h"

namespace lorvane::test {

// What a media file holds, read with the engine's own demuxer and decoders: the time of each
// picture (ns, in presentation order) and the sound's length (ns of decoded samples).
struct MediaContents {
    std::vector<int64_t> pictures;
    int64_t sound = 0;
};

MediaContents readMediaContents(const std::string& path);

}  // namespace lorvane::test
