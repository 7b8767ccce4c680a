#include "support/media_contents.h"

#include <algorithm>

#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_stream.h"
#include "engine/packet.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane::test {

MediaContents readMediaContents(const std::string& path) {
    MediaContents contents;
    const auto format = FormatContext::open(path);
    if (!format || !format->findStreams()) {
        return contents;
    }
    const auto video = format->videoStreams().empty() ? nullptr : format->videoStreams().front();
    const auto audio = format->audioStreams().empty() ? nullptr : format->audioStreams().front();
    int64_t samples = 0;
    int rate = 0;
    int error = 0;
    while (const auto packet = format->readPacket(error)) {
        const int index = packet->get()->stream_index;
        if (video && index == video->index()) {
            const AVRational base = video->stream()->time_base;
            contents.pictures.push_back(timestampToNanoseconds(packet->get()->pts, base));
        } else if (audio && index == audio->index()) {
            bool failed = false;
            while (const auto block = audio->decodeAudio(*packet, failed)) {
                samples += block->get()->nb_samples;
                rate = block->get()->sample_rate;
            }
        }
    }
    std::sort(contents.pictures.begin(), contents.pictures.end());
    contents.sound = rate > 0 ? samples * 1'000'000'000 / rate : 0;
    return contents;
}

}  // namespace lorvane::test
