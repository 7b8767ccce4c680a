#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

struct AVFilterGraph;
struct AVFilterContext;

namespace lorvane {

class Frame;

// When pictures are made whole from their two fields: only those the stream or the picture marks
// interlaced, every picture, or never.
enum class Deinterlacing { Automatic = 0, Always = 1, Never = 2 };

// Pictures woven from two fields made whole again by libavfilter's bwdif, one picture per frame
// (the field rate would double the pictures and the scheduler's work for no gain on a 50 Hz
// screen). The filter looks one picture ahead, so a picture comes out when the next one goes in;
// the last one at the end of the stream. Used by the stream's decoding thread only.
class Deinterlacer {
  public:
    // Empty when libavfilter cannot build the graph for this picture format.
    static std::unique_ptr<Deinterlacer> create(int width, int height, AVPixelFormat format,
                                                AVRational sampleAspect, AVRational timeBase,
                                                bool everyPicture);
    ~Deinterlacer();
    Deinterlacer(const Deinterlacer&) = delete;
    Deinterlacer& operator=(const Deinterlacer&) = delete;

    // Whether pictures of a stream whose decoder says `fieldOrder` (an AVFieldOrder) and whose
    // picture says `interlaced` need a deinterlacer under `mode`.
    static bool wanted(Deinterlacing mode, int fieldOrder, bool interlaced);

    // True when `frame` has this deinterlacer's size and format, so that it may go in.
    bool fits(const Frame& frame) const;
    // Takes a decoded picture and gives out the next whole one, if any is ready.
    std::shared_ptr<Frame> process(const std::shared_ptr<Frame>& frame);
    // At the end of the stream: the pictures still held, one per call, until empty.
    std::shared_ptr<Frame> drain();
    // After drain it takes no more pictures.
    bool drained() const { return drained_; }

  private:
    Deinterlacer(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink, int width,
                 int height, AVPixelFormat format);
    std::shared_ptr<Frame> take();

    AVFilterGraph* graph_;
    AVFilterContext* source_;
    AVFilterContext* sink_;
    const int width_;
    const int height_;
    const AVPixelFormat format_;
    bool drained_ = false;
};

}  // namespace lorvane
