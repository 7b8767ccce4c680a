#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

struct AVStream;
struct AVCodecContext;

namespace lorvane {

class ASSParser;
class Codec;
class FormatContext;
class Resampler;
class Scaler;

// A container's duration in ns: durations under one second, or absent, count as 0.
int64_t containerDuration(int64_t durationMicroseconds);

// One decodable elementary stream of an opened container with its decoder and converters.
// Used by one decoding thread at a time; it has no lock.
class MediaStream {
public:
    // Empty when the stream cannot be decoded: no decoder, the decoder fails to open, AC-3 or
    // DTS (which the engine does not decode), or a subtitle header that cannot be parsed.
    // `charset` is passed to text subtitle decoders as "sub_charenc" when not empty.
    static std::shared_ptr<MediaStream> create(AVStream* stream,
                                               const std::shared_ptr<FormatContext>& owner,
                                               const std::string& charset);

    // Builds the converter the stream needs; idempotent for audio and video.
    bool prepare();

    // The format audio is handed to the output in: S16, FLT, S16P or FLTP.
    AVSampleFormat outputSampleFormat() const;
    // Channels for the planar output formats, else 1.
    int planeCount() const;

    int index() const;
    AVStream* stream() const { return stream_; }
    AVCodecContext* codecContext() const;
    const std::shared_ptr<ASSParser>& assParser() const { return assParser_; }
    const std::shared_ptr<Resampler>& resampler() const { return resampler_; }
    const std::shared_ptr<Scaler>& scaler() const { return scaler_; }
    std::vector<uint8_t>& lumaPlane() { return lumaPlane_; }
    std::vector<uint8_t>& blueDifferencePlane() { return blueDifferencePlane_; }
    std::vector<uint8_t>& redDifferencePlane() { return redDifferencePlane_; }
    int64_t duration() const { return duration_; }
    int64_t position() const { return position_; }
    void setPosition(int64_t position) { position_ = position; }

private:
    MediaStream(AVStream* stream, int64_t duration);
    bool prepareVideo();
    bool prepareAudio();
    bool prepareSubtitle();

    AVStream* stream_;
    std::shared_ptr<Codec> codec_;
    std::shared_ptr<ASSParser> assParser_;
    bool prepared_ = false;
    std::shared_ptr<Resampler> resampler_;
    std::shared_ptr<Scaler> scaler_;
    // Scaler output, grown on demand and never shrunk.
    std::vector<uint8_t> lumaPlane_;
    std::vector<uint8_t> blueDifferencePlane_;
    std::vector<uint8_t> redDifferencePlane_;
    int64_t duration_;
    int64_t position_ = 0;
};

}  // namespace lorvane
