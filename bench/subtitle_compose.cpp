// How long drawing a subtitle track's moment takes on the thread that paints the video:
// `subtitle_compose FILE [SECONDS]` decodes the file's first subtitle track, then composes its
// picture at SECONDS (default 2) alternately with an empty moment, at 640 x 360, 1920 x 1080 and
// 3840 x 2160, and prints the mean time of a compose that changed the canvas, and of one that
// found nothing to change.
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/format_context.h"
#include "engine/packet.h"
#include "engine/subtitle_composer.h"
#include "engine/subtitle_message.h"
#include "engine/subtitle_stream.h"
#include "subtitles/subtitle_tracks.h"

using namespace lorvane;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: subtitle_compose FILE [SECONDS]\n");
        return 2;
    }
    const auto shown = static_cast<int64_t>((argc > 2 ? std::atof(argv[2]) : 2.0) * 1e9);
    const auto container = FormatContext::open(argv[1]);
    if (!container || !container->findStreams()) {
        return 1;
    }
    const auto streams = SubtitleTracks().streamsOf(*container);
    if (streams.empty() || !streams.front()->composer()) {
        return 1;
    }
    const auto& stream = streams.front();
    std::shared_ptr<SubtitleMessage> message;
    int error = 0;
    while (const auto packet = container->readPacket(error)) {
        if (packet->get()->stream_index == stream->streamIndex()) {
            stream->pushPacket(packet, true);
            stream->nextMessage(message);
        }
    }
    const auto composer = stream->composer();
    using Clock = std::chrono::steady_clock;
    for (const uint32_t width : {640u, 1920u, 3840u}) {
        const uint32_t height = width * 9 / 16;
        SubtitleCanvas canvas;
        composer->compose(shown, width, height, canvas);
        constexpr int kRounds = 100;
        const auto start = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            composer->compose(i % 2 ? -1 : shown, width, height, canvas);
        }
        const auto changing = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            composer->compose(-1, width, height, canvas);
        }
        const auto end = Clock::now();
        std::printf("%ux%u\tchanged %.2f ms\tunchanged %.3f ms\n", width, height,
                    std::chrono::duration<double, std::milli>(changing - start).count() / kRounds,
                    std::chrono::duration<double, std::milli>(end - changing).count() / kRounds);
    }
    return 0;
}
