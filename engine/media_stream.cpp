/*
 * Opens an FFmpeg decoder for one stream of a container and settles what its output must be turned
 * into before it can be shown or played. Creation picks the decoder's thread count from the
 * stream's parameters and opens it; subtitles also get their parser there, while pictures and
 * sound wait for a separate preparation. That step builds a scaler or resampler only where the
 * decoder's own format does not fit. The sample format, channel count and plane count are worked
 * out afresh from the decoder and the channel limit on each call, so a changed limit needs another
 * preparation before the resampler agrees with them.
 */
#include "engine/media_stream.h"

#include <sched.h>

#include <algorithm>
#include <thread>

#include "engine/codec.h"
#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/resampler.h"
#include "engine/scaler.h"
#include "text/ass_parser.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

namespace lorvane {

// Microseconds to nanoseconds, with anything under one second taken as no known duration:
// 1,500,000 gives 1,500,000,000 but 999,999 gives 0. FFmpeg's "no value" is negative and so ends
// as 0 too. Stepping and exact seeking do nothing when they get 0.
int64_t containerDuration(int64_t durationMicroseconds) {
    return durationMicroseconds >= 1'000'000 ? durationMicroseconds * 1000 : 0;
}

namespace {

// Pictures up to full HD at 30 a second decode on one thread: cheaper than the hand-overs
// between threads, and fewer pictures in flight. More samples a second than that (4K, 1080p60,
// 1440p) take FFmpeg's frame and slice threads, one per core this process may run on.
constexpr double kOneThreadSampleRate = 1920.0 * 1088 * 30;
// A frame thread holds a picture of its own, so each further one costs memory and delays the
// output by a picture.
constexpr int kMostDecoderThreads = 16;

// The affinity mask counts the cores this process may run on, which can be fewer than the machine
// has. The fallback may answer 0 for "unknown", hence the floor of one.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// 1920x1080 at 30 a second is 62,208,000 samples, under the limit of 62,668,800, so one thread; at
// 60 a second, or at 30 with 10 bits, it is 124,416,000 and takes several.
int videoDecoderThreads(const AVStream* stream) {
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
        return 1;  // one picture: nothing to share out
    }
    const AVCodecParameters* parameters = stream->codecpar;
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        rate = stream->r_frame_rate;
    }
    const double perSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    // A 10-bit sample costs about twice an 8-bit one to decode and convert.
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters->format));
    const double depth = format && format->comp[0].depth > 8 ? 2.0 : 1.0;
    // The rate can be a wild guess of the demuxer, so it counts for 120 at most: 320x240 at a
    // claimed 1000 a second stays at 9,216,000 and on one thread. The cast keeps the product out
    // of int range trouble.
    const double samples = static_cast<double>(parameters->width) * parameters->height *
                           std::min(perSecond, 120.0) * depth;
    return samples > kOneThreadSampleRate ? std::min(usableCores(), kMostDecoderThreads) : 1;
}

// Opens the decoder of the stream, or returns null when it cannot be decoded.
AVCodecContext* openDecoder(AVStream* stream, const std::string& charset) {
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder) {
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    if (!context) {
        return nullptr;
    }
    if (avcodec_parameters_to_context(context, parameters) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    context->pkt_timebase = stream->time_base;
    // Without this avcodec_open2 refuses decoders that FFmpeg marks as experimental.
    context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
        // Threading has to be set before the decoder is opened; later changes have no effect.
        context->thread_count = videoDecoderThreads(stream);
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    AVDictionary* options = nullptr;
    if (!charset.empty()) {
        av_dict_set(&options, "sub_charenc", charset.c_str(), 0);
    }
    const int result = avcodec_open2(context, decoder, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (result < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

}  // namespace

std::shared_ptr<MediaStream> MediaStream::create(AVStream* stream,
                                                 const std::shared_ptr<FormatContext>& owner,
                                                 const std::string& charset) {
    std::shared_ptr<MediaStream> result(
        new MediaStream(stream, containerDuration(owner->context()->duration)));
    AVCodecContext* context = openDecoder(stream, charset);
    if (!context) {
        return {};
    }
    result->codec_ = std::make_shared<Codec>(context);
    // Only subtitles are prepared here, and one without a parser yields null. A channel limit can
    // still be set on sound before its prepare().
    if (context->codec_type == AVMEDIA_TYPE_SUBTITLE && !result->prepare()) {
        return {};
    }
    return result;
}

MediaStream::MediaStream(AVStream* stream, int64_t duration)
    : stream_(stream), duration_(duration) {}

// One frame per stream, made on first use and reused: its picture lasts only until the next one is
// converted or copied into it.
Frame& MediaStream::convertedPicture() {
    if (!convertedPicture_) {
        convertedPicture_ = Frame::create();
    }
    return *convertedPicture_;
}

int MediaStream::index() const {
    return stream_->index;
}

AVCodecContext* MediaStream::codecContext() const {
    return codec_ ? codec_->context() : nullptr;
}

bool MediaStream::prepare() {
    switch (codecContext()->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            return prepareVideo();
        case AVMEDIA_TYPE_AUDIO:
            return prepareAudio();
        case AVMEDIA_TYPE_SUBTITLE:
            return prepareSubtitle();
        default:
            prepared_ = true;
            return true;
    }
}

bool MediaStream::prepareVideo() {
    if (prepared_) {
        return true;
    }
    const AVCodecContext* context = codecContext();
    if (context->pix_fmt != AV_PIX_FMT_YUV420P) {
        // A missing scaler is not fatal: pictures are then shown unconverted.
        scaler_ = Scaler::create(context->width, context->height, context->pix_fmt, context->width,
                                 context->height, AV_PIX_FMT_YUV420P);
    }
    prepared_ = true;
    return true;
}

bool MediaStream::prepareAudio() {
    if (prepared_) {
        return true;
    }
    const AVCodecContext* context = codecContext();
    const int channels = outputChannels();
    // Dropped first, because a new limit may need no resampler at all and the old one would
    // otherwise stay in use.
    resampler_.reset();
    if (outputSampleFormat() != context->sample_fmt || channels != context->ch_layout.nb_channels) {
        AVChannelLayout input = {};
        if (context->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            av_channel_layout_copy(&input, &context->ch_layout) < 0) {
            // Plain WAV with many channels names none of them: take the usual order.
            av_channel_layout_default(&input, context->ch_layout.nb_channels);
        }
        AVChannelLayout output = {};
        // With an unchanged count the input's layout is kept, so only the sample format changes; a
        // reduced count takes the usual layout for that many.
        if (channels == context->ch_layout.nb_channels) {
            av_channel_layout_copy(&output, &input);
        } else {
            av_channel_layout_default(&output, channels);
        }
        resampler_ = Resampler::create(input, output, context->sample_fmt, outputSampleFormat(),
                                       context->sample_rate);
        av_channel_layout_uninit(&input);
        av_channel_layout_uninit(&output);
    }
    prepared_ = true;
    return true;
}

// Only marks the preparation as outdated: the old resampler stays until prepare() runs again,
// though outputChannels() already answers with the new limit.
void MediaStream::setChannelLimit(int channels) {
    if (channels != channelLimit_) {
        channelLimit_ = channels;
        prepared_ = false;
    }
}

// A limit of zero or less means none, and a limit never adds channels: six limited to 2 give 2,
// mono stays 1.
int MediaStream::outputChannels() const {
    const int channels = codecContext()->ch_layout.nb_channels;
    return channelLimit_ > 0 ? std::min(channels, channelLimit_) : channels;
}

bool MediaStream::prepareSubtitle() {
    const AVCodecContext* context = codecContext();
    std::string header;
    if (context->subtitle_header) {
        header.assign(reinterpret_cast<const char*>(context->subtitle_header),
                      context->subtitle_header_size);
    }
    assParser_ = ASSParser::create(header);
    return assParser_ != nullptr;
}

// 16-bit and float pass as they are; the rest become 16-bit with their planar or packed
// arrangement kept, so S32P turns into S16P and U8 into S16.
AVSampleFormat MediaStream::outputSampleFormat() const {
    const AVSampleFormat format = codecContext()->sample_fmt;
    switch (format) {
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_S16P:
        case AV_SAMPLE_FMT_FLTP:
            return format;
        default:
            return av_sample_fmt_is_planar(format) ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
    }
}

// Packed sound interleaves its channels in one plane: stereo FLTP has two planes, stereo S16 one.
int MediaStream::planeCount() const {
    return av_sample_fmt_is_planar(outputSampleFormat()) ? outputChannels() : 1;
}

}  // namespace lorvane
