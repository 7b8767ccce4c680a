/*
 * Sets up and owns an FFmpeg converter for sample format and channel layout, with plane buffers
 * kept beside it. create() returns either an object with an initialised context or an empty
 * pointer.
 */
#include "engine/resampler.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace lorvane {

std::shared_ptr<Resampler> Resampler::create(const AVChannelLayout& inputLayout,
                                             const AVChannelLayout& outputLayout,
                                             AVSampleFormat inputFormat,
                                             AVSampleFormat outputFormat, int rate) {
    SwrContext* context = nullptr;
    // FFmpeg 5.1 takes the layouts as non-const but only copies them.
    if (swr_alloc_set_opts2(&context, const_cast<AVChannelLayout*>(&outputLayout), outputFormat,
                            rate, const_cast<AVChannelLayout*>(&inputLayout), inputFormat, rate, 0,
                            nullptr) < 0 ||
        swr_init(context) < 0) {
        // swr_free accepts a null context, so this covers a failed allocation as well as a failed
        // init.
        swr_free(&context);
        return {};
    }
    return std::shared_ptr<Resampler>(
        new Resampler(context, rate, outputFormat, outputLayout.nb_channels));
}

Resampler::Resampler(SwrContext* context, int rate, AVSampleFormat outputFormat, int channels)
    : context_(context),
      inputRate_(rate),
      outputRate_(rate),
      outputFormat_(outputFormat),
      channels_(channels),
      planeCount_(av_sample_fmt_is_planar(outputFormat) ? channels : 1) {
    // Planar output gets one buffer per channel, interleaved output a single one: stereo gives 2
    // or 1.
    planeBuffers_.resize(planeCount_);
}

Resampler::~Resampler() {
    swr_free(&context_);
}

}  // namespace lorvane
