#pragma once

#include <cstdint>
#include <string>

#include "library/media_file.h"

namespace lorvane {

// The texts of a folder list's row.

// "1024 b", "1.5 Kb", "2 Kb", "10 Mb": bytes up to 1024, then divided by 1024 while above
// 1024, at most three times; one decimal only when the fraction is at least 0.1.
std::string sizeText(uint64_t bytes);

// Video: "WxH" and "video/audio" codecs; audio: "artist - album"; else empty.
std::string detailsText(const MediaFile& file);

// "hh:mm:ss/hh:mm:ss" (resume time and duration) for video, and for audio when audio positions
// are remembered; the duration alone for other audio; empty without a duration.
std::string positionText(const MediaFile& file, bool rememberAudioPosition);

// The name a row shows: a saved stream's without its ".stream".
std::string rowName(const std::string& filename);

}  // namespace lorvane
