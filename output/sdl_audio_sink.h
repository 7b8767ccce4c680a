#pragma once

#include <atomic>
#include <cstdint>

#include "output/audio_sink.h"

union SDL_Event;

namespace lorvane {

// The sound device, through SDL (PulseAudio, PipeWire or ALSA). Where no device can be opened,
// SDL's dummy driver takes over and keeps real-time pace. Losing the device posts
// "HeadSetUnpluggedNotification".
class SdlAudioSink : public AudioSink {
  public:
    ~SdlAudioSink() override;
    int open(int sampleRate, int channels, Pull pull) override;
    // SDL 2 opens no device, not even its dummy one, with more than eight channels; up to
    // eight it mixes them for the device itself.
    int maximumChannels() const override { return 8; }
    int start() override;
    int stop() override;
    void close() override;
    int64_t latencyNanoseconds() const override;
    int64_t deviceLatencyNanoseconds() const override;

  private:
    static void callback(void* context, uint8_t* stream, int length);
    static int watchEvents(void* context, SDL_Event* event);

    uint32_t device_ = 0;
    int channels_ = 0;
    std::atomic<int> sampleRate_ = 0;  // read by latencyNanoseconds on other threads
    // Steady-clock ns of the last pull: the buffer it filled starts playing then. 0 before one.
    std::atomic<int64_t> lastPull_ = 0;
    Pull pull_;
};

}  // namespace lorvane
