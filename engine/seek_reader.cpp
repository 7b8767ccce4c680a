/*
 * Pulls packets from a source and sorts them by stream, offering video and audio to a taker first
 * and keeping what is not taken in per-stream queues, in reading order.
 */
#include "engine/seek_reader.h"

#include "engine/format_context.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/subtitle_stream.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace lorvane {

SeekReader::SeekReader(FormatContext& format, const MediaStream* video, const MediaStream* audio,
                       const SubtitleStream* subtitles)
    : format_(format), video_(video), audio_(audio), subtitles_(subtitles) {}

void SeekReader::readWhile(const std::function<bool()>& more, const Take& takeVideo,
                           const Take& takeAudio) {
    int error = 0;
    // The condition is checked before each read, so a packet already read is still routed when it
    // turns false.
    while (more()) {
        auto packet = format_.readPacket(error);
        if (!packet) {
            return;
        }
        // A null stream matches nothing, so its packets are dropped like those of other unplayed
        // streams.
        const int index = packet->get()->stream_index;
        if (video_ && index == video_->index()) {
            if (!takeVideo || !takeVideo(packet)) {
                video.push_back(std::move(packet));
            }
        } else if (audio_ && index == audio_->index()) {
            if (!takeAudio || !takeAudio(packet)) {
                audio.push_back(std::move(packet));
            }
        } else if (subtitles_ && index == subtitles_->streamIndex()) {
            subtitles.push_back(std::move(packet));
        }
    }
}

}  // namespace lorvane
