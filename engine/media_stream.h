#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/deinterlacer.h"
#include "engine/video_render.h"

extern "C" {
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

struct AVStream;
struct AVCodecContext;

namespace lorvane {

class ASSParser;
class Codec;
class FormatContext;
class Frame;
class Packet;
class Resampler;
class Scaler;
class Subtitle;

// A container's duration in ns: durations under one second, or absent, count as 0.
int64_t containerDuration(int64_t durationMicroseconds);

// A stream timestamp in ns, truncated toward zero; negative or missing timestamps give 0.
int64_t timestampToNanoseconds(int64_t timestamp, AVRational timeBase);

// One decodable elementary stream of an opened container with its decoder and converters.
// Used by one decoding thread at a time; it has no lock.
class MediaStream {
  public:
    // Empty when the stream cannot be decoded: no decoder, the decoder fails to open, or a
    // subtitle header that cannot be parsed. Every codec FFmpeg decodes plays, cinema sound
    // (AC-3, E-AC-3, DTS, TrueHD) included.
    // `charset` is passed to text subtitle decoders as "sub_charenc" when not empty.
    static std::shared_ptr<MediaStream> create(AVStream* stream,
                                               const std::shared_ptr<FormatContext>& owner,
                                               const std::string& charset);

    // Builds the converter the stream needs; idempotent for audio and video.
    bool prepare();

    // The format audio is handed to the output in: S16, FLT, S16P or FLTP.
    AVSampleFormat outputSampleFormat() const;
    // The most channels the output takes (0: any number). A source with more is mixed down to
    // that many. Set before the first decode; a later change rebuilds the converter then.
    void setChannelLimit(int channels);
    // Channels handed to the output: the decoder's, or the limit when there are more.
    int outputChannels() const;
    // Channels for the planar output formats, else 1.
    int planeCount() const;

    // Decodes one packet into at most one picture and stamps the stream with its time. `error` is
    // set when the decoder refused the packet.
    std::shared_ptr<Frame> decodeVideo(const Packet& packet, bool& error);
    // At the end of the stream: the pictures the decoder still holds, one per call, stamped as
    // decodeVideo does, until it returns empty. The decoder takes packets again only after a
    // flush (a seek).
    std::shared_ptr<Frame> drainVideo();
    // Whether interlaced pictures are made whole (Automatic: those the stream or the picture
    // marks interlaced). Set before the first decode.
    void setDeinterlacing(Deinterlacing mode) { deinterlacing_ = mode; }
    // How the pictures are meant to be seen, from the stream and the last picture decoded.
    const PictureShape& pictureShape() const { return shape_; }
    // Delivers the next block of samples of the packet, one per call, until it returns empty.
    // Each block is stamped after the previous one of the same packet.
    std::shared_ptr<Frame> decodeAudio(Packet& packet, bool& error);
    // At the end of the sound: the next block the decoder still holds back (a codec with a
    // frame of delay keeps the last one until told there is no more), empty once none is left.
    std::shared_ptr<Frame> drainAudio();
    // Decodes one subtitle packet; the stream's position becomes the subtitle's start.
    std::shared_ptr<Subtitle> decodeSubtitle(const Packet& packet, bool& error);

    int index() const;
    AVStream* stream() const { return stream_; }
    AVCodecContext* codecContext() const;
    const std::shared_ptr<ASSParser>& assParser() const { return assParser_; }
    const std::shared_ptr<Resampler>& resampler() const { return resampler_; }
    const std::shared_ptr<Scaler>& scaler() const { return scaler_; }
    // Where the scaler's pictures go; reused from picture to picture.
    Frame& convertedPicture();
    int64_t duration() const { return duration_; }
    int64_t position() const { return position_.load(std::memory_order_relaxed); }
    void setPosition(int64_t position) { position_.store(position, std::memory_order_relaxed); }

  private:
    MediaStream(AVStream* stream, int64_t duration);
    bool prepareVideo();
    bool prepareAudio();
    bool prepareSubtitle();
    void stampPicture(const Frame& frame);
    // The picture to show for a decoded one: itself, or a whole picture from the deinterlacer
    // (which gives out the one before); empty while it holds the first.
    std::shared_ptr<Frame> deinterlace(std::shared_ptr<Frame> frame);

    AVStream* stream_;
    std::shared_ptr<Codec> codec_;
    std::shared_ptr<ASSParser> assParser_;
    bool prepared_ = false;
    std::shared_ptr<Resampler> resampler_;
    std::shared_ptr<Scaler> scaler_;
    // Scaler output, made on first use.
    std::shared_ptr<Frame> convertedPicture_;
    Deinterlacing deinterlacing_ = Deinterlacing::Automatic;
    std::unique_ptr<Deinterlacer> deinterlacer_;
    int64_t lastPictureTime_ = INT64_MIN;  // of the last picture given to the deinterlacer
    PictureShape shape_;
    int64_t duration_;
    int channelLimit_ = 0;
    // Written by the decoding thread, read by the position queries of other threads.
    std::atomic<int64_t> position_ = 0;
};

}  // namespace lorvane
