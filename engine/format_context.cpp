#include "engine/format_context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string_view>

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include "engine/diagnostics.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "text/charset.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

constexpr std::array<std::string_view, 21> kSubtitleExtensions = {
    "idx", "sub", "srt", "ssa", "ass", "smi",   "utf",  "utf8", "utf-8", "rt", "aqt",
    "txt", "usf", "jss", "cdg", "psb", "mpsub", "mpl2", "pjs",  "dks",   "stl"};

int countStreams(const AVFormatContext* context, AVMediaType type) {
    return static_cast<int>(std::count_if(
        context->streams, context->streams + context->nb_streams,
        [type](const AVStream* stream) { return stream->codecpar->codec_type == type; }));
}

std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A dangling link is no side file; it must not end the scan either.
bool isRegularFile(const Poco::File& file) {
    try {
        return file.isFile();
    } catch (const Poco::Exception&) {
        return false;
    }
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
    const int pipe = openPipe(path);
    const std::string url = pipe >= 0 ? "pipe:" + std::to_string(pipe) : path;
    // On failure FFmpeg frees the context it was given.
    const int result = avformat_open_input(&context, url.c_str(), demuxer, nullptr);
    if (result < 0) {
        if (pipe >= 0) {
            ::close(pipe);
        }
        writeDiagnostic("unable to open " + path + ": " + errorText(result) +
                        (pipe >= 0 ? " (a named pipe without a writer gives no data)" : ""));
        return {};
    }
    std::shared_ptr<FormatContext> opened(new FormatContext(path, context, std::move(check)));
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

bool FormatContext::findStreams() {
    if (context_->iformat->flags & AVFMT_NOFILE) {
        return false;
    }
    if (avformat_find_stream_info(context_, nullptr) < 0) {
        return false;
    }
    const std::string charset = subtitleCharset();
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

// A subtitle file opened on its own gets its character set detected, so that its decoders
// deliver UTF-8. Media containers never do, nor files that start with a byte-order mark: FFmpeg's
// text reader already turns those into UTF-8, and converting them again garbles them.
std::string FormatContext::subtitleCharset() const {
    if (countStreams(context_, AVMEDIA_TYPE_VIDEO) > 0 ||
        countStreams(context_, AVMEDIA_TYPE_AUDIO) > 0 ||
        countStreams(context_, AVMEDIA_TYPE_SUBTITLE) == 0) {
        return {};
    }
    const std::string bytes = readWholeFile(path_);
    return startsWithByteOrderMark(bytes) ? std::string() : detectCharset(bytes);
}

std::shared_ptr<Packet> FormatContext::readPacket(int& error) {
    auto packet = Packet::create();
    error = av_read_frame(context_, packet->get());
    if (error != 0) {
        return nullptr;
    }
    hasRead_ = true;
    return packet;
}

bool isSideFileBaseName(const std::string& entryBaseName, const std::string& mediaBaseName) {
    const auto position = entryBaseName.find(mediaBaseName);
    if (position == std::string::npos) {
        return false;
    }
    return position == 0 || position + mediaBaseName.size() == entryBaseName.size();
}

bool isSubtitleExtension(const std::string& extension) {
    return std::find(kSubtitleExtensions.begin(), kSubtitleExtensions.end(), extension) !=
           kSubtitleExtensions.end();
}

std::vector<std::string> FormatContext::externalSubtitleFiles() const {
    std::vector<std::string> result;
    try {
        Poco::Path media(path_);
        media.makeAbsolute();
        const std::string mediaBaseName = media.getBaseName();
        for (Poco::DirectoryIterator entry(media.parent()), end; entry != end; ++entry) {
            const Poco::Path& entryPath = entry.path();
            if (isSideFileBaseName(entryPath.getBaseName(), mediaBaseName) &&
                isSubtitleExtension(entryPath.getExtension()) && isRegularFile(*entry)) {
                result.push_back(entryPath.toString());
            }
        }
    } catch (const Poco::Exception&) {
        // A URL or a folder that cannot be listed has no side files.
    }
    return result;
}

}  // namespace lorvane
