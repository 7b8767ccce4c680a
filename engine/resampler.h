#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct SwrContext;

namespace lorvane {

// Converts decoded samples to the output sample format at the same rate, and mixes them down
// when the output layout has fewer channels.
class Resampler {
  public:
    // Empty when FFmpeg cannot set up the conversion.
    static std::shared_ptr<Resampler> create(const AVChannelLayout& inputLayout,
                                             const AVChannelLayout& outputLayout,
                                             AVSampleFormat inputFormat,
                                             AVSampleFormat outputFormat, int rate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    SwrContext* get() const { return context_; }
    int inputRate() const { return inputRate_; }
    int outputRate() const { return outputRate_; }
    AVSampleFormat outputFormat() const { return outputFormat_; }
    int channels() const { return channels_; }
    int planeCount() const { return planeCount_; }
    // Reused from block to block; they only grow.
    std::vector<std::vector<uint8_t>>& planeBuffers() { return planeBuffers_; }

  private:
    Resampler(SwrContext* context, int rate, AVSampleFormat outputFormat, int channels);

    SwrContext* context_;
    int inputRate_;
    int outputRate_;
    AVSampleFormat outputFormat_;
    int channels_;
    std::vector<std::vector<uint8_t>> planeBuffers_;
    int planeCount_;
};

}  // namespace lorvane
