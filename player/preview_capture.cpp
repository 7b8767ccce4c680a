#include "player/preview_capture.h"

#include <filesystem>

#include <cmath>

#include "backends/media_location.h"
#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/picture_shape.h"
#include "library/thumbnail.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

// Decoding errors in a row after which the capture gives up: a damaged file must not keep the
// low-priority pool busy to its end.
constexpr int kMaximumFailedReads = 64;

}  // namespace

std::string playableSource(const std::string& filename) {
    return mediaLocation(filename);
}

std::optional<Image> capturePreview(const std::string& source, double position, double duration,
                                    std::function<bool()> interrupt) {
    // A named pipe was read once, by the player: there is nothing left to capture.
    std::error_code error;
    if (std::filesystem::is_fifo(source, error)) {
        return std::nullopt;
    }
    const auto context = FormatContext::open(source, std::move(interrupt));
    if (!context || !context->findStreams() || context->videoStreams().empty()) {
        return std::nullopt;
    }
    const double seconds = position * duration;
    const int64_t at =
        std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(seconds) * 1'000'000'000 : 0;
    if (containerDuration(context->context()->duration) != 0 &&
        av_seek_frame(context->context(), -1, at / 1000, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_FRAME) <
            0) {
        return std::nullopt;
    }
    const auto& stream = context->videoStreams().front();
    int failedReads = 0;
    for (;;) {
        int error = 0;
        const auto packet = context->readPacket(error);
        if (!packet) {
            if (error == AVERROR_EOF || ++failedReads > kMaximumFailedReads) {
                return std::nullopt;
            }
            continue;
        }
        if (packet->get()->stream_index != stream->index()) {
            continue;
        }
        bool failed = false;
        const auto frame = stream->decodeVideo(*packet, failed);
        if (failed) {
            return std::nullopt;
        }
        if (!frame) {
            continue;
        }
        // As the window shows it: upright, with square pixels.
        int width = 0, height = 0;
        const auto rgba = uprightRgbaPixels(*frame, stream->pictureShape(), width, height);
        if (rgba.empty()) {
            return std::nullopt;
        }
        return makeThumbnail(rgba.data(), width, height);
    }
}

}  // namespace lorvane
