#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "output/null_audio_sink.h"

namespace lorvane {

// Writes the sound it pulls into a 32-bit float WAV file, as fast as the engine delivers it or,
// when asked, at the pace of a device. Sound that outgrows what RIFF's 32-bit sizes hold (about
// 6 hours of 48 kHz stereo) turns the file into RF64, whose "ds64" chunk takes the place of the
// "JUNK" chunk every file reserves for it.
class WavAudioSink : public NullAudioSink {
  public:
    // Where the samples start.
    static constexpr std::size_t kHeaderBytes = 80;
    // The most sample bytes a RIFF file holds: its size field counts the header after itself too.
    static constexpr uint64_t kRiffDataLimit = 0xffffffffu - (kHeaderBytes - 8);

    // Throws std::runtime_error when the file cannot be created. `riffDataLimit`: the sample
    // bytes beyond which the file is RF64.
    explicit WavAudioSink(const std::string& path, bool realTime = false,
                          uint64_t riffDataLimit = kRiffDataLimit);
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
    const uint64_t riffDataLimit_;
    std::FILE* file_;
    uint64_t dataBytes_ = 0;
};

}  // namespace lorvane
