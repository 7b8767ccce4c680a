#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

    // Which failures to open write their "unable to open" line: all of them, or all but that of
    // a source that is simply not media (a text file met while a folder is analysed).
    enum class OpenReport { Always, MediaOnly };

    // Empty, with one "unable to open" line on standard error, when the source cannot be opened.
    // `format` names the demuxer to use (FFmpeg's short name); empty: FFmpeg probes the source.
    static std::shared_ptr<FormatContext> open(const std::string& path, Interrupt interrupt = {},
                                               const std::string& format = {},
                                               OpenReport report = OpenReport::Always);

    ~FormatContext();
    FormatContext(const FormatContext&) = delete;
    FormatContext& operator=(const FormatContext&) = delete;

    // Lists the decodable streams. False when stream information cannot be read or the demuxer
    // does its own I/O; true otherwise, even when nothing can be decoded. `subtitleCharset`, when
    // not empty, is what the text subtitle decoders convert from.
    bool findStreams(const std::string& subtitleCharset = {});

    // The next packet, or empty with the FFmpeg result in `error`.
    std::shared_ptr<class Packet> readPacket(int& error);
    // Whether no packet has been read since the open: the reader is at the very start, where a
    // seek to the start can only lose what a codec's priming needs.
    bool atStart() const { return !readAny_; }
    // A seek moved the reader: it is no longer at the start, whether it read anything or not.
    void noteSeek() { readAny_ = true; }
    // The earliest timestamp of a packet of the stream read so far, in its time base; below its
    // start time where the container trims priming samples (an edit list, encoder delay).
    std::optional<int64_t> earliestTimestamp(int streamIndex) const;
    // Whether a packet was read since the container was opened: until then reading starts at
    // the file's first packet without a seek.
    bool hasRead() const { return hasRead_; }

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

    std::string path_;
    // Where the context's interrupt callback points; lives as long as the context.
    std::unique_ptr<Interrupt> interrupt_;
    // What the context reads instead of the file, when it was converted; outlives the context.
    std::unique_ptr<class TextInput> text_;
    AVFormatContext* context_;
    std::vector<std::shared_ptr<MediaStream>> videoStreams_;
    std::vector<std::shared_ptr<MediaStream>> audioStreams_;
    std::vector<std::shared_ptr<MediaStream>> subtitleStreams_;
    std::shared_ptr<MediaStream> attachedPicture_;
    // Stream index to its earliest packet timestamp, and whether any packet was read (or a seek
    // moved the reader); written by the reader, or by a seek while the reader stands still.
    std::map<int, int64_t> earliestTimestamps_;
    bool readAny_ = false;
    bool hasRead_ = false;
    // The named pipe's descriptor FFmpeg reads from; -1 for other sources.
    int pipe_ = -1;
};

}  // namespace lorvane
