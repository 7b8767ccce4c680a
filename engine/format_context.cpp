#include "engine/format_context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>

#include <Poco/File.h>

#include "engine/diagnostics.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/sound_edges.h"
#include "engine/text_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

// Whether a source is a readable local file that FFmpeg finds no format in by its content: a
// document, not media. A recognised file that fails to open is damaged media, worth a word.
bool isDocument(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file || !Poco::File(path).isFile()) {
        return false;
    }
    std::string head(4096 + AVPROBE_PADDING_SIZE, '\0');
    file.read(head.data(), 4096);
    AVProbeData probe{};
    probe.filename = "";  // the content decides, not a name a document may carry
    probe.buf = reinterpret_cast<unsigned char*>(head.data());
    probe.buf_size = static_cast<int>(file.gcount());
    int score = AVPROBE_SCORE_RETRY;
    return av_probe_input_format2(&probe, 1, &score) == nullptr;
}

// A named pipe is opened here without waiting for a writer (an open that waits cannot be
// interrupted) and handed to FFmpeg as a descriptor; -1 for anything else. It stays
// non-blocking: FFmpeg then waits for data in steps that ask the interrupt callback, so a stop
// ends the wait.
int openPipe(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return -1;
    }
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

std::shared_ptr<FormatContext> FormatContext::open(const std::string& path, Interrupt interrupt,
                                                   const std::string& format, OpenReport report) {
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
    // A side file with a byte-order mark is read from its UTF-8 text.
    auto text = TextInput::forSideFile(path);
    if (text) {
        context->pb = text->io();
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    const int pipe = text ? -1 : openPipe(path);
    const std::string url = pipe >= 0 ? "pipe:" + std::to_string(pipe) : path;
    // On failure FFmpeg frees the context it was given (but not our input).
    const int result = avformat_open_input(&context, url.c_str(), demuxer, nullptr);
    if (result < 0) {
        if (pipe >= 0) {
            ::close(pipe);
        }
        // (A pipe is never read to tell a document: that would take its data.)
        if (report == OpenReport::Always || pipe >= 0 || !isDocument(path)) {
            writeDiagnostic("unable to open " + path + ": " + errorText(result) +
                            (pipe >= 0 ? " (a named pipe without a writer gives no data)" : ""));
        }
        return {};
    }
    auto opened =
        std::shared_ptr<FormatContext>(new FormatContext(path, context, std::move(check)));
    opened->text_ = std::move(text);
    opened->pipe_ = pipe;
    return opened;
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
    if (pipe_ >= 0) {
        ::close(pipe_);
    }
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
    if (error != 0) {
        return nullptr;
    }
    hasRead_ = true;
    readAny_ = true;
    noteTimestamp(*packet->get(), earliestTimestamps_);
    return packet;
}

std::optional<int64_t> FormatContext::earliestTimestamp(int streamIndex) const {
    const auto found = earliestTimestamps_.find(streamIndex);
    return found == earliestTimestamps_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace lorvane
