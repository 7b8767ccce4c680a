#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio_render.h"
#include "output/audio_converter.h"
#include "output/audio_sink.h"
#include "output/equalizer.h"

namespace lorvane {

// The sound output: the engine's PCM passes a converter to float, the ten-band equalizer and
// then the sink (a device, a null output or a WAV file), which pulls on its own thread.
class AudioGraph final : public AudioRender {
  public:
    explicit AudioGraph(std::unique_ptr<AudioSink> sink);
    ~AudioGraph() override;

    void open(uint32_t sampleRate, uint32_t channels, uint32_t layout,
              DataCallback dataCallback) override;
    uint32_t maximumChannels() const override {
        return static_cast<uint32_t>(sink_->maximumChannels());
    }
    void start() override;
    void stop() override;
    void setEqualizerGains(const std::vector<float>& gains) override;
    void setVolume(float volume) override;
    void setGain(float gain) override { gain_ = gain; }
    void drain() override;
    int64_t heldNanoseconds() const override;
    int64_t outputLatencyNanoseconds() const override { return sink_->deviceLatencyNanoseconds(); }

    // The render step: fills `frames` interleaved frames (on the sink's thread) and returns how
    // many came from the source before silence filled the rest.
    int render(float* samples, int frames);

  private:
    [[noreturn]] void fail(const char* step, int status) const;

    // Serialises open, start, stop and setEqualizerGains; render does not take it.
    std::mutex lock_;
    std::unique_ptr<AudioSink> sink_;
    bool opened_ = false;
    std::vector<float> gains_ = std::vector<float>(10, 0.0f);
    // Replaced by open and emptied by stop while the sink is not pulling; used by render.
    DataCallback dataCallback_;
    std::vector<std::vector<uint8_t>> planes_;
    uint32_t channels_ = 0;
    AudioConverter converter_;
    Equalizer equalizer_;
    std::vector<std::vector<uint8_t>> staging_;  // render's converter input, reused
    std::atomic<int64_t> heldFrames_ = 0;        // of the plane list, after the last render
    std::atomic<uint32_t> sampleRate_ = 0;       // read by heldNanoseconds on other threads
    std::atomic<float> volume_ = 1.0f;           // set on any thread, read by render
    std::atomic<float> gain_ = 1.0f;             // the same, before the equalizer
    // Counts finished renders, so that drain can wait for one that emptied the plane list.
    std::mutex drainLock_;
    std::condition_variable rendered_;
    uint64_t renders_ = 0;  // guarded by drainLock_
};

}  // namespace lorvane
