#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "output/null_audio_sink.h"

namespace lorvane {

// Writes the sound it pulls into a 32-bit float WAV file, as fast as the engine delivers it or,
// when asked, at the pace of a device.
class WavAudioSink : public NullAudioSink {
  public:
    // Throws std::runtime_error when the file cannot be created.
    explicit WavAudioSink(const std::string& path, bool realTime = false);
    ~WavAudioSink() override;

    int open(int sampleRate, int channels, Pull pull) override;
    int stop() override;
    // Whether to write at the pace of a device: needed when pictures play along, or the sound
    // would run ahead of them and the engine would fill the gap with silence.
    void setRealTime(bool realTime) { realTime_ = realTime; }

  protected:
    void consume(const float* samples, int frames, int sound) override;
    bool paced() const override { return realTime_; }

  private:
    void writeHeader();

    std::atomic<bool> realTime_;
    std::FILE* file_;
    uint64_t dataBytes_ = 0;
};

}  // namespace lorvane
