#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace lorvane {

// The sound output the engine pulls PCM through. The engine opens it for each audio stream with
// the stream's format and a data callback that the output calls on its own real-time thread.
class AudioRender {
  public:
    // Sample layouts handed to open.
    enum Layout : uint32_t {
        Int16Interleaved = 0,
        Float32Interleaved = 1,
        Int16Planar = 2,
        Float32Planar = 3,
    };
    // Fills the plane list (one byte list per plane) with whole frames and returns true, or
    // returns false when it has nothing to deliver right now.
    using DataCallback = std::function<bool(std::vector<std::vector<uint8_t>>&)>;

    virtual ~AudioRender() = default;

    // Throws std::runtime_error when the output cannot be opened.
    virtual void open(uint32_t sampleRate, uint32_t channels, uint32_t layout,
                      DataCallback dataCallback) = 0;
    // The most channels open takes; the engine mixes a source with more down to this many.
    // 0: any number.
    virtual uint32_t maximumChannels() const { return 0; }
    virtual void start() = 0;
    // Stops the output and discards staged audio.
    virtual void stop() = 0;
    // One gain in dB per band; exactly 0.0 bypasses the band.
    virtual void setEqualizerGains(const std::vector<float>& gains) = 0;
    // Output gain applied after the equalizer, 0.0 (silence) to 1.0 (unchanged) and up to 1.5
    // through a soft limiter. Any thread.
    virtual void setVolume(float volume) {}
    // A file's loudness correction (ReplayGain), applied before the equalizer. Any thread.
    virtual void setGain(float gain) {}
    // Returns once the output has played what was handed to it (or after a time-out), so that
    // the end of a source is heard whole before the output stops.
    virtual void drain() {}
    // How long (ns) a block takes from being handed over to being heard, as far as the device
    // adds to it: the clock subtracts it, so that pictures meet the sound that is heard.
    virtual int64_t outputLatencyNanoseconds() const { return 0; }
    // How much handed-over audio (ns) the output still holds before it is heard. For measuring.
    virtual int64_t heldNanoseconds() const { return 0; }
};

}  // namespace lorvane
