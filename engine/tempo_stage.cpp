/*
 * Pushes blocks of sound through a small libavfilter graph and maps what comes out back to stream
 * time. The graph is built by the first block that needs it, so a seek or a new speed only tears
 * it down, and the next block starts afresh with its own position as the origin. Output is counted
 * in samples, because the filter may hold sound back and give it with a later block. Flushing ends
 * the graph's input, so a reset or a new speed has to come before more sound is processed.
 */
#include "engine/tempo_stage.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/diagnostics.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace lorvane {
namespace {

constexpr const char* kPrefix = "P10TempoStage";

// One atempo takes 0.5 to 100; slower speeds are two halves of the way.
std::string tempoChain(double speed) {
    if (speed >= 0.5) {
        return "atempo=" + std::to_string(speed);
    }
    // The factors of chained filters multiply: 0.36 becomes 0.6 twice, and 0.25 becomes 0.5 twice,
    // just at atempo's lower limit.
    const std::string half = std::to_string(std::sqrt(speed));
    return "atempo=" + half + ",atempo=" + half;
}

}  // namespace

TempoStage::TempoStage(int sampleRate, int channels, AVSampleFormat format)
    : sampleRate_(sampleRate), channels_(channels), format_(format) {}

TempoStage::~TempoStage() {
    release();
}

void TempoStage::release() {
    // The graph owns its filters, so source_ and sink_ are only cleared. Freeing null pointers
    // does nothing, which lets this also clean up after a build that stopped halfway.
    avfilter_graph_free(&graph_);
    source_ = nullptr;
    sink_ = nullptr;
    av_frame_free(&frame_);
    flushed_ = false;
    origin_ = -1;
    samplesOut_ = 0;
}

void TempoStage::setSpeed(double speed) {
    // Setting the same speed again keeps the graph and the sound it still holds.
    if (speed != speed_) {
        speed_ = speed;
        release();
    }
}

void TempoStage::reset() {
    release();
}

bool TempoStage::build() {
    graph_ = avfilter_graph_alloc();
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels_);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    av_channel_layout_uninit(&layout);
    // The source filter is configured before it sees a frame, so it is told the format here; the
    // frames made in process have to match it.
    const std::string arguments = "sample_rate=" + std::to_string(sampleRate_) +
                                  ":sample_fmt=" + av_get_sample_fmt_name(format_) +
                                  ":channel_layout=" + layoutName + ":time_base=1/" +
                                  std::to_string(sampleRate_);
    int status = avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in",
                                              arguments.c_str(), nullptr, graph_);
    if (status >= 0) {
        status = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out",
                                              nullptr, nullptr, graph_);
    }
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (status >= 0) {
        // The names are seen from outside the chain: the source's output feeds the chain's open
        // input "in", and the chain's open output "out" feeds the sink.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        // atempo works on packed samples, so planar sound is converted on the way; aformat brings
        // it back to format_, by which collect measures its bytes.
        const std::string chain =
            tempoChain(speed_) + ",aformat=sample_fmts=" + av_get_sample_fmt_name(format_);
        status = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr);
    }
    // Parsing consumes the lists and updates both pointers, so this frees what is left, or the
    // whole lists when parsing was skipped.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (status >= 0) {
        status = avfilter_graph_config(graph_, nullptr);
    }
    if (status < 0) {
        writeDiagnostic(std::string(kPrefix) + ": tempo filter failed(" + errorText(status) + ")");
        release();
        return false;
    }
    frame_ = av_frame_alloc();
    return true;
}

int64_t TempoStage::outputPosition() const {
    // Each output sample covers speed_ samples of the stream: at speed 2 and 48000 Hz, 48000
    // samples given since an origin of 5 s put the next one at 7 s.
    return origin_ + static_cast<int64_t>(std::llround(static_cast<double>(samplesOut_) * speed_ *
                                                       1e9 / sampleRate_));
}

void TempoStage::collect(Planes& out) {
    const bool planar = av_sample_fmt_is_planar(format_) != 0;
    const int planes = planar ? channels_ : 1;
    // For 16-bit stereo this is 2 bytes in each of two planes, or 4 bytes in the single packed
    // plane.
    const int frameBytes = av_get_bytes_per_sample(format_) * (planar ? 1 : channels_);
    out.assign(static_cast<std::size_t>(planes), {});
    // Ends when the filter needs more input as well as at the end of the sound; no frame at all
    // leaves the planes present but empty.
    while (av_buffersink_get_frame(sink_, frame_) >= 0) {
        const std::size_t bytes = static_cast<std::size_t>(frame_->nb_samples) * frameBytes;
        for (int i = 0; i < planes; ++i) {
            const uint8_t* data = frame_->extended_data[i];
            out[static_cast<std::size_t>(i)].insert(out[static_cast<std::size_t>(i)].end(), data,
                                                    data + bytes);
        }
        av_frame_unref(frame_);
    }
}

bool TempoStage::process(const std::vector<const uint8_t*>& planes, int samples, int64_t position,
                         Planes& out, int64_t& outPosition) {
    if (!graph_ && !build()) {
        return false;
    }
    // Only the first block after a release sets the origin; later positions follow from the
    // samples given.
    if (origin_ < 0) {
        origin_ = position;
    }
    AVFrame* input = av_frame_alloc();
    input->format = format_;
    input->sample_rate = sampleRate_;
    av_channel_layout_default(&input->ch_layout, channels_);
    input->nb_samples = samples;
    // The buffers are sized from the format, layout and sample count, so those are set first.
    int status = av_frame_get_buffer(input, 0);
    if (status >= 0) {
        const bool planar = av_sample_fmt_is_planar(format_) != 0;
        const std::size_t bytes = static_cast<std::size_t>(samples) *
                                  av_get_bytes_per_sample(format_) * (planar ? 1 : channels_);
        for (std::size_t i = 0; i < planes.size(); ++i) {
            std::memcpy(input->extended_data[i], planes[i], bytes);
        }
        status = av_buffersrc_add_frame(source_, input);
    }
    av_frame_free(&input);
    if (status < 0) {
        writeDiagnostic(std::string(kPrefix) + ": tempo filter failed(" + errorText(status) + ")");
        return false;
    }
    // Taken before this block's output is counted, so it is the time of the first sample collected
    // below.
    outPosition = outputPosition();
    collect(out);
    // Plane 0 stands for all planes: 8192 bytes of packed 16-bit stereo are 2048 samples.
    samplesOut_ += out.empty() ? 0
                               : static_cast<int64_t>(out[0].size()) /
                                     (av_get_bytes_per_sample(format_) *
                                      (av_sample_fmt_is_planar(format_) ? 1 : channels_));
    return true;
}

bool TempoStage::flush(Planes& out, int64_t& outPosition) {
    if (!graph_ || flushed_ || origin_ < 0) {
        return false;
    }
    // Set before the end is sent, so a second flush returns false instead of ending the input
    // twice.
    flushed_ = true;
    // A null frame marks the end of the input and makes atempo give out its remainder.
    if (av_buffersrc_add_frame(source_, nullptr) < 0) {
        return false;
    }
    outPosition = outputPosition();
    collect(out);
    return !out.empty() && !out[0].empty();
}

}  // namespace lorvane
