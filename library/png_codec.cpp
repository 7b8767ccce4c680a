#include "library/png_codec.h"

#include <cstring>
#include <memory>

#include "engine/scaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace lorvane {

namespace {

struct ContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecContext = std::unique_ptr<AVCodecContext, ContextFree>;
using FramePointer = std::unique_ptr<AVFrame, FrameFree>;
using PacketPointer = std::unique_ptr<AVPacket, PacketFree>;

}  // namespace

std::vector<uint8_t> encodePng(const Image& image) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec || image.empty()) {
        return {};
    }
    CodecContext context(avcodec_alloc_context3(codec));
    context->width = image.width;
    context->height = image.height;
    context->pix_fmt = AV_PIX_FMT_RGBA;
    context->time_base = {1, 1};
    FramePointer frame(av_frame_alloc());
    PacketPointer packet(av_packet_alloc());
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return {};
    }
    frame->width = image.width;
    frame->height = image.height;
    frame->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return {};
    }
    for (int row = 0; row < image.height; ++row) {
        std::memcpy(frame->data[0] + row * frame->linesize[0],
                    image.rgba.data() + static_cast<std::size_t>(row) * image.width * 4,
                    static_cast<std::size_t>(image.width) * 4);
    }
    if (avcodec_send_frame(context.get(), frame.get()) < 0 ||
        avcodec_receive_packet(context.get(), packet.get()) < 0) {
        return {};
    }
    return {packet->data, packet->data + packet->size};
}

std::optional<Image> decodePng(const std::vector<uint8_t>& data) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    if (!codec || data.empty()) {
        return std::nullopt;
    }
    CodecContext context(avcodec_alloc_context3(codec));
    FramePointer frame(av_frame_alloc());
    PacketPointer packet(av_packet_alloc());
    if (avcodec_open2(context.get(), codec, nullptr) < 0 ||
        av_new_packet(packet.get(), static_cast<int>(data.size())) < 0) {
        return std::nullopt;
    }
    std::memcpy(packet->data, data.data(), data.size());
    if (avcodec_send_packet(context.get(), packet.get()) < 0 ||
        avcodec_receive_frame(context.get(), frame.get()) < 0) {
        return std::nullopt;
    }
    const auto scaler =
        Scaler::create(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                       frame->width, frame->height, AV_PIX_FMT_RGBA, Scaler::Point);
    if (!scaler) {
        return std::nullopt;
    }
    Image image;
    image.width = frame->width;
    image.height = frame->height;
    image.rgba = scaler->convertPacked(frame->data, frame->linesize, frame->height);
    if (image.rgba.empty()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace lorvane
