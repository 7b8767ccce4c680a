#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

namespace lorvane {

// Plays sound faster or slower with its pitch kept (libavfilter's atempo), in the format the
// output takes. At speed 1 blocks pass untouched. Used by the audio pre-render's thread alone.
class TempoStage {
  public:
    using Planes = std::vector<std::vector<uint8_t>>;
    static constexpr double kSlowest = 0.25;
    static constexpr double kFastest = 4.0;

    TempoStage(int sampleRate, int channels, AVSampleFormat format);
    ~TempoStage();
    TempoStage(const TempoStage&) = delete;
    TempoStage& operator=(const TempoStage&) = delete;

    // From the next block on; what the old speed still held is dropped.
    void setSpeed(double speed);
    double speed() const { return speed_; }
    // Stretches `samples` samples of `planes` that start at `position` (stream ns). `out` gets
    // what the stretch gives now, possibly nothing; `outPosition` the stream time of its first
    // sample. False when the filter failed (the block then passes untouched).
    bool process(const std::vector<const uint8_t*>& planes, int samples, int64_t position,
                 Planes& out, int64_t& outPosition);
    // The end of the sound: what the stretch still holds; false when it holds nothing.
    bool flush(Planes& out, int64_t& outPosition);
    // A seek: what the stretch holds belongs to the old place.
    void reset();

  private:
    bool build();
    void release();
    void collect(Planes& out);
    int64_t outputPosition() const;

    const int sampleRate_;
    const int channels_;
    const AVSampleFormat format_;
    double speed_ = 1.0;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool flushed_ = false;
    // Where the stretched sound started on the stream's time line, and how much it gave since.
    int64_t origin_ = -1;
    int64_t samplesOut_ = 0;
};

}  // namespace lorvane
