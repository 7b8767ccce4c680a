#include "library/thumbnail.h"

#include <algorithm>
#include <cstring>

#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/scaler.h"
#include "engine/still_picture.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

// Scales RGBA rows to width x height and places them at `target` (rows targetStride apart).
bool scaleRgba(const uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
               uint8_t* target, int width, int height, int targetStride) {
    const auto scaler =
        Scaler::create(sourceWidth, sourceHeight, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_RGBA);
    if (!scaler) {
        return false;
    }
    const uint8_t* sources[4] = {source, nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {sourceStride, 0, 0, 0};
    const auto rows = scaler->convertPacked(sources, sourceStrides, sourceHeight);
    if (rows.empty()) {
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(target + static_cast<std::size_t>(y) * targetStride, rows.data() + y * rowBytes,
                    rowBytes);
    }
    return true;
}

}  // namespace

Image makeThumbnail(const uint8_t* rgba, int width, int height, int targetWidth, int targetHeight) {
    Image image;
    image.width = targetWidth;
    image.height = targetHeight;
    image.rgba.assign(static_cast<std::size_t>(targetWidth) * targetHeight * 4, 0);
    if (width <= 0 || height <= 0) {
        return image;
    }
    const double scale = std::min(static_cast<double>(targetWidth) / width,
                                  static_cast<double>(targetHeight) / height);
    const int fittedWidth = std::max(1, static_cast<int>(width * scale + 0.5));
    const int fittedHeight = std::max(1, static_cast<int>(height * scale + 0.5));
    const int left = (targetWidth - fittedWidth) / 2;
    const int top = (targetHeight - fittedHeight) / 2;
    scaleRgba(rgba, width, height, width * 4,
              image.rgba.data() + (static_cast<std::size_t>(top) * targetWidth + left) * 4,
              fittedWidth, fittedHeight, targetWidth * 4);
    // Opaque: what is transparent shows the black behind it.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned alpha = image.rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            image.rgba[i + c] = static_cast<uint8_t>(image.rgba[i + c] * alpha / 255);
        }
        image.rgba[i + 3] = 255;
    }
    return image;
}

std::optional<Image> loadImageFile(const std::string& path) {
    // The picture reader that tells the kind of picture from its bytes. Left to probe, FFmpeg
    // takes a detailed JPEG (whose first bytes do not reach its end) for the picture-sequence
    // reader by its name alone, and that reader does its own I/O, which is refused.
    const auto context = FormatContext::open(path, {}, "image2pipe");
    if (!context || !context->findStreams() || context->videoStreams().empty()) {
        return std::nullopt;
    }
    const auto& stream = context->videoStreams().front();
    int error = 0;
    while (const auto packet = context->readPacket(error)) {
        if (packet->get()->stream_index != stream->index()) {
            continue;
        }
        const auto frame = decodeStillPicture(*stream, *packet);
        if (!frame) {
            return std::nullopt;
        }
        Image image;
        image.width = frame->get()->width;
        image.height = frame->get()->height;
        image.rgba = Scaler::rgbaPixels(*frame);
        if (image.rgba.empty()) {
            return std::nullopt;
        }
        return image;
    }
    return std::nullopt;
}

}  // namespace lorvane
