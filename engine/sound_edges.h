#pragma once

#include <cstdint>
#include <map>
#include <optional>

struct AVPacket;
struct AVStream;

namespace lorvane {

// Where a stream's sound starts, for sample-exact edges. FFmpeg trims encoder delay and priming
// (skip-samples side data, edit lists) only on the packets that carry it: the first packets of a
// file. A seek to the start must land on them, not on the stream's start time, which already lies
// past the trimmed samples (an MP4's AAC priming packet, an MP3's LAME delay frames).

// Lowers the stream's entry in `earliest` to the packet's timestamp.
void noteTimestamp(const AVPacket& packet, std::map<int, int64_t>& earliest);

// Where to seek to reach the stream's first packet: the first entry of its index or its earliest
// packet read so far, where that lies before its start time; else the start time.
int64_t startSeekTimestamp(const AVStream& stream, std::optional<int64_t> earliest);

}  // namespace lorvane
