#pragma once

#include <cstdio>
#include <string>

#include "output/null_audio_sink.h"

namespace lorvane {

// Writes what it pulls into a 32-bit float WAV file, as fast as the engine delivers it.
class WavAudioSink : public NullAudioSink {
public:
    // Throws std::runtime_error when the file cannot be created.
    explicit WavAudioSink(const std::string& path);
    ~WavAudioSink() override;

    int open(int sampleRate, int channels, Pull pull) override;
    int stop() override;

protected:
    void consume(const float* samples, int frames) override;
    bool paced() const override { return false; }

private:
    void writeHeader();

    std::FILE* file_;
    uint64_t dataBytes_ = 0;
};

}  // namespace lorvane
