#include "engine/format_context.h"

#include "engine/diagnostics.h"
#include "engine/media_stream.h"
#include "engine/packet.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

std::shared_ptr<FormatContext> FormatContext::open(const std::string& path, Interrupt interrupt,
                                                   const std::string& format) {
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        writeDiagnostic("unable to open " + path + ": out of memory");
        return {};
    }
    std::unique_ptr<Interrupt> check;
    if (interrupt) {
        check = std::make_unique<Interrupt>(std::move(interrupt));
        context->interrupt_callback.callback = [](void* opaque) {
            return (*static_cast<Interrupt*>(opaque))() ? 1 : 0;
        };
        context->interrupt_callback.opaque = check.get();
    }
    const AVInputFormat* demuxer = format.empty() ? nullptr : av_find_input_format(format.c_str());
    // On failure FFmpeg frees the context it was given.
    const int result = avformat_open_input(&context, path.c_str(), demuxer, nullptr);
    if (result < 0) {
        writeDiagnostic("unable to open " + path + ": " + errorText(result));
        return {};
    }
    return std::shared_ptr<FormatContext>(new FormatContext(path, context, std::move(check)));
}

FormatContext::FormatContext(std::string path, AVFormatContext* context,
                             std::unique_ptr<Interrupt> interrupt)
    : path_(std::move(path)), interrupt_(std::move(interrupt)), context_(context) {}

FormatContext::~FormatContext() {
    // The streams hold decoder state that refers to the container; they go first.
    videoStreams_.clear();
    audioStreams_.clear();
    subtitleStreams_.clear();
    attachedPicture_.reset();
    avformat_close_input(&context_);
}

bool FormatContext::findStreams(const std::string& subtitleCharset) {
    if (context_->iformat->flags & AVFMT_NOFILE) {
        return false;
    }
    if (avformat_find_stream_info(context_, nullptr) < 0) {
        return false;
    }
    const std::string& charset = subtitleCharset;
    for (unsigned i = 0; i < context_->nb_streams; ++i) {
        AVStream* stream = context_->streams[i];
        switch (stream->codecpar->codec_type) {
            case AVMEDIA_TYPE_SUBTITLE:
                if (auto media = MediaStream::create(stream, shared_from_this(), charset)) {
                    subtitleStreams_.push_back(media);
                }
                break;
            case AVMEDIA_TYPE_AUDIO:
                if (auto media = MediaStream::create(stream, shared_from_this(), {})) {
                    audioStreams_.push_back(media);
                }
                break;
            case AVMEDIA_TYPE_VIDEO:
                if (auto media = MediaStream::create(stream, shared_from_this(), {})) {
                    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
                        attachedPicture_ = media;
                    } else {
                        videoStreams_.push_back(media);
                    }
                }
                break;
            default:
                break;
        }
    }
    return true;
}

std::shared_ptr<Packet> FormatContext::readPacket(int& error) {
    auto packet = Packet::create();
    error = av_read_frame(context_, packet->get());
    return error == 0 ? packet : nullptr;
}

}  // namespace lorvane
