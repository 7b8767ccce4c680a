#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "output/audio_sink.h"

namespace lorvane {

// Pulls and discards audio at real-time pace, like a device nobody listens to.
class NullAudioSink : public AudioSink {
  public:
    static constexpr int kBlockFrames = 1024;

    ~NullAudioSink() override;
    int open(int sampleRate, int channels, Pull pull) override;
    int start() override;
    int stop() override;
    void close() override;
    int64_t latencyNanoseconds() const override;

  protected:
    // What happens to each pulled block, of which the first `sound` frames came from the source;
    // nothing here.
    virtual void consume(const float* samples, int frames, int sound) {}
    // Whether to keep real-time pace.
    virtual bool paced() const { return true; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }

  private:
    void run();

    int sampleRate_ = 0;
    int channels_ = 0;
    Pull pull_;
    std::thread thread_;
    // Guards running_; the thread waits on signal_ between blocks.
    std::mutex lock_;
    std::condition_variable signal_;
    bool running_ = false;
    std::atomic<int64_t> due_ = 0;  // steady-clock ns at which the last block is played out
};

}  // namespace lorvane
