#include "engine/diagnostics.h"
#include "engine/frame.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/picture_shape.h"
#include "engine/subtitle.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace lorvane {

namespace {

void reportFailure(const char* step, int result) {
    writeDiagnostic(std::string(step) + errorText(result) + ")");
}

}  // namespace

int64_t timestampToNanoseconds(int64_t timestamp, AVRational timeBase) {
    if (timestamp < 0) {
        return 0;
    }
    // The rescale keeps an exact wide intermediate, so long streams at fine time bases do not
    // overflow.
    return av_rescale_rnd(timestamp, 1'000'000'000LL * timeBase.num, timeBase.den, AV_ROUND_ZERO);
}

std::shared_ptr<Frame> MediaStream::decodeVideo(const Packet& packet, bool& error) {
    error = false;
    AVCodecContext* context = codecContext();
    const AVPacket* input = packet.get();
    if (input->size <= 0) {
        return {};  // an empty packet would mean "drain" to the decoder
    }
    auto frame = Frame::create();
    bool received = false;
    int result = avcodec_send_packet(context, input);
    if (result == AVERROR(EAGAIN)) {
        // The decoder still holds a picture: hand that one out, then the packet fits.
        received = avcodec_receive_frame(context, frame->get()) == 0;
        result = avcodec_send_packet(context, input);
    }
    if (result < 0 && result != AVERROR_EOF) {
        error = true;
        reportFailure("decode video frame failed (", result);
        if (!received) {
            return {};
        }
    }
    if (!received) {
        result = avcodec_receive_frame(context, frame->get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return {};  // decoder delay: no picture yet
        }
        if (result < 0) {
            error = true;
            reportFailure("decode video frame failed (", result);
            return {};
        }
    }
    frame = deinterlace(std::move(frame));
    if (frame) {
        stampPicture(*frame);
    }
    return frame;
}

std::shared_ptr<Frame> MediaStream::drainVideo() {
    AVCodecContext* context = codecContext();
    for (;;) {
        // Refused with "end of file" once the decoder drains already, and with "again" while a
        // picture has to come out first: either way the next picture is taken below.
        avcodec_send_packet(context, nullptr);
        auto frame = Frame::create();
        if (avcodec_receive_frame(context, frame->get()) != 0) {
            frame = deinterlacer_ ? deinterlacer_->drain() : nullptr;
        } else if (frame = deinterlace(std::move(frame)); !frame) {
            continue;  // the deinterlacer keeps its first picture
        }
        if (frame) {
            stampPicture(*frame);
        }
        return frame;
    }
}

std::shared_ptr<Frame> MediaStream::deinterlace(std::shared_ptr<Frame> frame) {
    const AVFrame* picture = frame->get();
    // The shape may change with the picture (a broadcast switching between 4:3 and 16:9).
    shape_ = lorvane::pictureShape(stream_, picture);
    const int64_t time =
        picture->pts != AV_NOPTS_VALUE ? picture->pts : picture->best_effort_timestamp;
    // A picture from before the last one, or far after it, comes from a new place (a seek): what
    // the filter holds belongs to the old one. So does a picture of another size.
    const int64_t second = av_rescale_q(1, AVRational{1, 1}, stream_->time_base);
    const bool jumped = lastPictureTime_ != INT64_MIN && time != AV_NOPTS_VALUE &&
                        (time <= lastPictureTime_ || time - lastPictureTime_ > second);
    lastPictureTime_ = time;
    if (deinterlacer_ && (jumped || deinterlacer_->drained() || !deinterlacer_->fits(*frame))) {
        deinterlacer_.reset();
    }
    if (!deinterlacer_ && Deinterlacer::wanted(deinterlacing_, codecContext()->field_order,
                                               picture->interlaced_frame != 0)) {
        deinterlacer_ = Deinterlacer::create(picture->width, picture->height,
                                             static_cast<AVPixelFormat>(picture->format),
                                             picture->sample_aspect_ratio, stream_->time_base,
                                             deinterlacing_ == Deinterlacing::Always);
        if (!deinterlacer_) {
            deinterlacing_ = Deinterlacing::Never;  // said once; shown woven from now on
        }
    }
    return deinterlacer_ ? deinterlacer_->process(frame) : frame;
}

void MediaStream::stampPicture(const Frame& frame) {
    const AVFrame* picture = frame.get();
    const int64_t stamp = picture->pkt_dts != AV_NOPTS_VALUE ? picture->pkt_dts : picture->pts;
    position_ = timestampToNanoseconds(stamp, stream_->time_base);
    prepare();
}

std::shared_ptr<Frame> MediaStream::decodeAudio(Packet& packet, bool& error) {
    error = false;
    AVCodecContext* context = codecContext();
    AVPacket* input = packet.get();
    auto frame = Frame::create();
    for (;;) {
        int result = avcodec_receive_frame(context, frame->get());
        if (result == 0) {
            break;
        }
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            error = true;
            reportFailure("decode audio frame failed (", result);
            return {};
        }
        if (input->size < 1) {
            return {};  // the packet's blocks are all out
        }
        result = avcodec_send_packet(context, input);
        // The decoder has taken all of the packet's bytes; the following calls drain its blocks.
        input->size = 0;
        if (result < 0) {
            error = true;
            reportFailure("decode audio frame failed (", result);
            return {};
        }
    }
    // The block carries the packet's timestamps; then they move on by the block's length.
    const AVFrame* block = frame->get();
    const int64_t stamp = input->dts != AV_NOPTS_VALUE ? input->dts : input->pts;
    position_ = timestampToNanoseconds(stamp, stream_->time_base);
    const auto duration = static_cast<int64_t>(
        (static_cast<double>(block->nb_samples) / block->sample_rate) / av_q2d(stream_->time_base));
    if (input->pts != AV_NOPTS_VALUE) {
        input->pts += duration;
    }
    if (input->dts != AV_NOPTS_VALUE) {
        input->dts += duration;
    }
    prepare();
    return frame;
}

std::shared_ptr<Subtitle> MediaStream::decodeSubtitle(const Packet& packet, bool& error) {
    error = false;
    auto subtitle = std::make_shared<Subtitle>(assParser_);
    int gotSubtitle = 0;
    const int result =
        avcodec_decode_subtitle2(codecContext(), subtitle->get(), &gotSubtitle, packet.get());
    if (result < 0) {
        error = true;
        reportFailure("decode subtitle failed (", result);
        return {};
    }
    if (!gotSubtitle) {
        return {};
    }
    position_ = subtitle->presentationTime();
    return subtitle;
}

}  // namespace lorvane
