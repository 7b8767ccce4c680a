#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cstdint>

struct AVFormatContext;

namespace lorvane {

class MediaStream;

// One opened container and its decodable streams.
class FormatContext : public std::enable_shared_from_this<FormatContext> {
  public:
    // Asked by FFmpeg during blocking I/O; true makes the I/O give up (AVERROR_EXIT).
    using Interrupt = std::function<bool()>;

    // Empty, with one "unable to open" line on standard error, when the source cannot be opened.
    // `format` names the demuxer to use (FFmpeg's short name); empty: FFmpeg probes the source.
    static std::shared_ptr<FormatContext> open(const std::string& path, Interrupt interrupt = {},
                                               const std::string& format = {});

    ~FormatContext();
    FormatContext(const FormatContext&) = delete;
    FormatContext& operator=(const FormatContext&) = delete;

    // Lists the decodable streams. False when stream information cannot be read or the demuxer
    // does its own I/O; true otherwise, even when nothing can be decoded.
    bool findStreams();

    // The next packet, or empty with the FFmpeg result in `error`.
    std::shared_ptr<class Packet> readPacket(int& error);
    // Whether a packet was read since the container was opened: until then reading starts at
    // the file's first packet without a seek.
    bool hasRead() const { return hasRead_; }

    // Side subtitle files in the media file's folder, in directory order.
    std::vector<std::string> externalSubtitleFiles() const;

    const std::string& path() const { return path_; }
    AVFormatContext* context() const { return context_; }
    const std::vector<std::shared_ptr<MediaStream>>& videoStreams() const { return videoStreams_; }
    const std::vector<std::shared_ptr<MediaStream>>& audioStreams() const { return audioStreams_; }
    const std::vector<std::shared_ptr<MediaStream>>& subtitleStreams() const {
        return subtitleStreams_;
    }
    const std::shared_ptr<MediaStream>& attachedPicture() const { return attachedPicture_; }

    // The decoded cover picture as RGBA, kept once it has been decoded.
    int coverWidth = 0;
    int coverHeight = 0;
    std::vector<uint8_t> coverPixels;

  private:
    FormatContext(std::string path, AVFormatContext* context, std::unique_ptr<Interrupt> interrupt);
    std::string subtitleCharset() const;

    std::string path_;
    // Where the context's interrupt callback points; lives as long as the context.
    std::unique_ptr<Interrupt> interrupt_;
    AVFormatContext* context_;
    std::vector<std::shared_ptr<MediaStream>> videoStreams_;
    std::vector<std::shared_ptr<MediaStream>> audioStreams_;
    std::vector<std::shared_ptr<MediaStream>> subtitleStreams_;
    std::shared_ptr<MediaStream> attachedPicture_;
    bool hasRead_ = false;
    // The named pipe's descriptor FFmpeg reads from; -1 for other sources.
    int pipe_ = -1;
};

// Whether `entryBaseName` names a side file of a media file whose base name is `mediaBaseName`:
// the media base name starts it, or its first occurrence ends it.
bool isSideFileBaseName(const std::string& entryBaseName, const std::string& mediaBaseName);

// Whether `extension` (without the dot, case-sensitive) is one of the subtitle file extensions.
bool isSubtitleExtension(const std::string& extension);

}  // namespace lorvane
