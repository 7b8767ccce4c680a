#include "engine/sound_edges.h"

#include <algorithm>

#include "engine/frame.h"
#include "engine/media_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lorvane {

void noteTimestamp(const AVPacket& packet, std::map<int, int64_t>& earliest) {
    const int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    if (stamp == AV_NOPTS_VALUE) {
        return;
    }
    const auto [entry, added] = earliest.try_emplace(packet.stream_index, stamp);
    if (!added) {
        entry->second = std::min(entry->second, stamp);
    }
}

int64_t startSeekTimestamp(const AVStream& stream, std::optional<int64_t> earliest) {
    // A container with an index (MP4's edit list, Matroska) knows its first packet without
    // having read it.
    if (const AVIndexEntry* first = avformat_index_get_entry(const_cast<AVStream*>(&stream), 0)) {
        earliest = std::min(earliest.value_or(first->timestamp), first->timestamp);
    }
    if (!earliest) {
        return stream.start_time;
    }
    return stream.start_time == AV_NOPTS_VALUE ? *earliest : std::min(stream.start_time, *earliest);
}

// The decoder trims the last block's padding itself; what it needs is to be told that nothing
// follows, or a codec with a frame of delay (WMA) keeps its last 2048 samples.
std::shared_ptr<Frame> MediaStream::drainAudio() {
    AVCodecContext* context = codecContext();
    // Refused with "end of file" once draining: the blocks still held come out all the same.
    avcodec_send_packet(context, nullptr);
    auto frame = Frame::create();
    if (avcodec_receive_frame(context, frame->get()) != 0) {
        return {};
    }
    const AVFrame* block = frame->get();
    const int64_t stamp = block->pts != AV_NOPTS_VALUE ? block->pts : block->pkt_dts;
    if (stamp != AV_NOPTS_VALUE) {
        position_ = timestampToNanoseconds(stamp, stream_->time_base);
    }
    prepare();
    return frame;
}

}  // namespace lorvane
