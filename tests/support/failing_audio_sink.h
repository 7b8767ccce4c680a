#pragma once

#include "output/null_audio_sink.h"

namespace lorvane::test {

// A device that refuses to open, or to start, with the given status (0 accepts).
class FailingAudioSink : public NullAudioSink {
  public:
    FailingAudioSink(int openStatus, int startStatus)
        : openStatus_(openStatus), startStatus_(startStatus) {}
    int open(int sampleRate, int channels, Pull pull) override {
        return openStatus_ != 0 ? openStatus_ : NullAudioSink::open(sampleRate, channels, pull);
    }
    int start() override { return startStatus_ != 0 ? startStatus_ : NullAudioSink::start(); }

  private:
    const int openStatus_;
    const int startStatus_;
};

}  // namespace lorvane::test
