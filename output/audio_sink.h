#pragma once

#include <cstdint>
#include <functional>

namespace lorvane {

// The last node of the audio graph: where interleaved float samples go. The sink pulls them on
// its own thread. Operations return 0 on success or a status of the sink's own.
class AudioSink {
  public:
    // Fills `frames` interleaved frames and says how many of them, from the first, are sound
    // from the source; the rest is silence because nothing was ready.
    using Pull = std::function<int(float* samples, int frames)>;

    virtual ~AudioSink() = default;

    virtual int open(int sampleRate, int channels, Pull pull) = 0;
    // The most channels open takes; 0: any number.
    virtual int maximumChannels() const { return 0; }
    virtual int start() = 0;
    // Returns once `pull` is no longer running.
    virtual int stop() = 0;
    virtual void close() = 0;
    // How long (ns) the audio pulled last takes until it has all been heard.
    virtual int64_t latencyNanoseconds() const { return 0; }
    // The fixed delay of a real device between pulling audio and it being heard; 0 for outputs
    // nobody hears.
    virtual int64_t deviceLatencyNanoseconds() const { return 0; }
};

}  // namespace lorvane
