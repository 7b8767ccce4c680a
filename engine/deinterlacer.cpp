/*
 * Feeds decoded pictures through a small libavfilter graph and pulls the deinterlaced ones out of
 * its far end. A graph is configured for one picture size and format, so a caller checks fits
 * before process and needs another object when it fails. At the end of the stream, drain signals
 * the end once and then empties the graph.
 */
#include "engine/deinterlacer.h"

#include <string>

#include "engine/diagnostics.h"
#include "engine/frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

namespace lorvane {

namespace {

// Links source → bwdif → sink; false when any step fails.
bool buildChain(AVFilterGraph* graph, AVFilterContext*& source, AVFilterContext*& sink,
                const std::string& sourceArguments, bool everyPicture) {
    // send_frame: one picture per frame; parity from each picture; deint: all or only the
    // pictures flagged interlaced (the flag may change within a broadcast).
    const std::string bwdifArguments =
        std::string("mode=send_frame:parity=auto:deint=") + (everyPicture ? "all" : "interlaced");
    // The graph owns each filter created in it, so a failure part of the way needs no clean-up
    // here; the caller frees the graph. The order matters: filters are created, then linked, and
    // the graph is configured last.
    AVFilterContext* filter = nullptr;
    return avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in",
                                        sourceArguments.c_str(), nullptr, graph) >= 0 &&
           avfilter_graph_create_filter(&filter, avfilter_get_by_name("bwdif"), "deinterlace",
                                        bwdifArguments.c_str(), nullptr, graph) >= 0 &&
           avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                        nullptr, graph) >= 0 &&
           avfilter_link(source, 0, filter, 0) >= 0 && avfilter_link(filter, 0, sink, 0) >= 0 &&
           avfilter_graph_config(graph, nullptr) >= 0;
}

}  // namespace

bool Deinterlacer::wanted(Deinterlacing mode, int fieldOrder, bool interlaced) {
    switch (mode) {
        case Deinterlacing::Never:
            return false;
        case Deinterlacing::Always:
            return true;
        case Deinterlacing::Automatic:
            break;
    }
    // Either sign is enough: a picture flagged interlaced counts even in a stream whose field
    // order is progressive or unknown.
    return interlaced || fieldOrder == AV_FIELD_TT || fieldOrder == AV_FIELD_BB ||
           fieldOrder == AV_FIELD_TB || fieldOrder == AV_FIELD_BT;
}

std::unique_ptr<Deinterlacer> Deinterlacer::create(int width, int height, AVPixelFormat format,
                                                   AVRational sampleAspect, AVRational timeBase,
                                                   bool everyPicture) {
    if (width <= 0 || height <= 0 || timeBase.num <= 0 || timeBase.den <= 0) {
        return {};
    }
    AVFilterGraph* graph = avfilter_graph_alloc();
    if (!graph) {
        return {};
    }
    // The engine's decoding threads are its own; the filter works on the one that calls it.
    graph->nb_threads = 1;
    // An unknown aspect, which FFmpeg writes as 0/1, becomes square pixels, 1/1.
    const int aspectNumerator = sampleAspect.num > 0 ? sampleAspect.num : 1;
    const int aspectDenominator = sampleAspect.den > 0 ? sampleAspect.den : 1;
    // The source must know its input before any picture arrives. Full HD at 25 pictures a second
    // might give video_size=1920x1080:pix_fmt=0:time_base=1/25:pixel_aspect=1/1, with the pixel
    // format as its enum number.
    const std::string arguments =
        "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
        ":pix_fmt=" + std::to_string(format) + ":time_base=" + std::to_string(timeBase.num) + "/" +
        std::to_string(timeBase.den) + ":pixel_aspect=" + std::to_string(aspectNumerator) + "/" +
        std::to_string(aspectDenominator);
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    if (!buildChain(graph, source, sink, arguments, everyPicture)) {
        writeDiagnostic("deinterlacer unavailable for pixel format " + std::to_string(format));
        // Frees the filters made so far too, so source and sink must not be used afterwards.
        avfilter_graph_free(&graph);
        return {};
    }
    // The constructor is private, out of reach of std::make_unique. The new object takes over the
    // graph.
    return std::unique_ptr<Deinterlacer>(
        new Deinterlacer(graph, source, sink, width, height, format));
}

Deinterlacer::Deinterlacer(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink,
                           int width, int height, AVPixelFormat format)
    : graph_(graph),
      source_(source),
      sink_(sink),
      width_(width),
      height_(height),
      format_(format) {}

Deinterlacer::~Deinterlacer() {
    // Source and sink go with the graph and are not freed on their own.
    avfilter_graph_free(&graph_);
}

bool Deinterlacer::fits(const Frame& frame) const {
    const AVFrame* picture = frame.get();
    return picture->width == width_ && picture->height == height_ && picture->format == format_;
}

std::shared_ptr<Frame> Deinterlacer::process(const std::shared_ptr<Frame>& frame) {
    AVFrame* picture = frame->get();
    // The filter wants a timestamp on every picture; the decoder's best guess serves.
    if (picture->pts == AV_NOPTS_VALUE) {
        // This changes the caller's frame itself, not a copy.
        picture->pts = picture->best_effort_timestamp;
    }
    // KEEP_REF makes the filter take a reference of its own; without it the picture would be moved
    // out of the caller's frame, leaving that one blank.
    if (av_buffersrc_add_frame_flags(source_, picture, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
        return {};
    }
    return take();
}

std::shared_ptr<Frame> Deinterlacer::drain() {
    if (!drained_) {
        drained_ = true;
        // A null picture marks the end of the stream and makes the filter release what it holds.
        // It is sent on the first call only; later calls just fetch.
        if (av_buffersrc_add_frame_flags(source_, nullptr, 0) < 0) {
            return {};
        }
    }
    return take();
}

std::shared_ptr<Frame> Deinterlacer::take() {
    auto out = Frame::create();
    // Negative covers a filter that needs more input, one that has ended, and real errors alike.
    // An empty result from process is therefore normal, as after the first picture.
    if (av_buffersink_get_frame(sink_, out->get()) < 0) {
        return {};
    }
    return out;
}

}  // namespace lorvane
