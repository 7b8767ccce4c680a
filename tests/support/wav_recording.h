#pragma once

#include <string>
#include <vector>

namespace lorvane::test {

// A float WAV written by WavAudioSink: its samples, all channels interleaved.
struct WavRecording {
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;

    double seconds() const;
    // Seconds from the start to the first sample that is not silent.
    double leadingSilence() const;
    // The longest stretch of silence (s) between the first and the last sound.
    double longestGap() const;
    // Seconds of sound, leaving out every stretch of silence longer than a millisecond.
    double soundingSeconds() const;
    // The pitch of a tone: upward zero crossings of the first channel per second, over the
    // middle half of the recording.
    double toneFrequency() const;
    // The largest magnitude of any sample.
    float peak() const;
};

WavRecording readWav(const std::string& path);

}  // namespace lorvane::test
