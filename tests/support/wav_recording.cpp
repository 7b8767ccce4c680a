/*
 * Loads a float WAV file into interleaved samples and measures what can be heard in it. Everything
 * works in frames, one sample per channel, and divides by the sample rate to get seconds. Silence
 * means samples of exactly zero, so even the faintest noise counts as sound.
 */
#include "support/wav_recording.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lorvane::test {

double WavRecording::toneFrequency() const {
    if (channels <= 0 || sampleRate <= 0) {
        return 0;
    }
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    // The outer quarters are left out, so a start or an end that is not steady does not disturb
    // the count: of 8000 frames, 2000 up to 6000 are used.
    const std::size_t from = frames / 4;
    const std::size_t to = frames * 3 / 4;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        // Negative to zero or above happens once per period of a plain tone. For 440 Hz at 48000,
        // one second leaves 24000 frames with about 220 crossings, and 220 * 48000 / 24000 = 440.
        crossings += samples[(i - 1) * channels] < 0 && samples[i * channels] >= 0;
    }
    return to > from ? crossings * static_cast<double>(sampleRate) / static_cast<double>(to - from)
                     : 0;
}

float WavRecording::peak() const {
    float largest = 0;
    for (const float sample : samples) {
        largest = std::max(largest, std::abs(sample));
    }
    return largest;
}

double WavRecording::seconds() const {
    return channels > 0 && sampleRate > 0
               ? static_cast<double>(samples.size()) / channels / sampleRate
               : 0.0;
}

double WavRecording::leadingSilence() const {
    // With no sound at all this is the end, so the whole length counts as silence.
    const auto first = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0; });
    return channels > 0 ? static_cast<double>(first - samples.begin()) / channels / sampleRate
                        : 0.0;
}

double WavRecording::longestGap() const {
    std::size_t longest = 0;
    std::size_t run = 0;
    bool heard = false;
    for (std::size_t frame = 0; frame * channels < samples.size(); ++frame) {
        const bool silent =
            std::all_of(samples.begin() + frame * channels,
                        samples.begin() + (frame + 1) * channels, [](float s) { return s == 0; });
        if (!silent) {
            // A run counts only once sound stands on both sides of it. Frames 0 0 x 0 0 0 x 0 0 0
            // 0 give 3: the leading pair is skipped, and the trailing four are never compared.
            if (heard) {
                longest = std::max(longest, run);
            }
            heard = true;
            run = 0;
        } else {
            ++run;
        }
    }
    return sampleRate > 0 ? static_cast<double>(longest) / sampleRate : 0.0;
}

double WavRecording::soundingSeconds() const {
    if (channels <= 0 || sampleRate <= 0) {
        return 0.0;
    }
    // A millisecond in frames, 48 at 48000 Hz. A run of 48 zeros before a sound is added to it,
    // one of 49 is dropped.
    const std::size_t shortest = static_cast<std::size_t>(sampleRate) / 1000;
    std::size_t sounding = 0;
    std::size_t run = 0;
    const std::size_t frames = samples.size() / channels;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const bool silent =
            std::all_of(samples.begin() + frame * channels,
                        samples.begin() + (frame + 1) * channels, [](float s) { return s == 0; });
        if (silent) {
            ++run;
            continue;
        }
        // A short run of zeros is part of the sound.
        sounding += 1 + (run <= shortest ? run : 0);
        run = 0;
    }
    return static_cast<double>(sounding) / sampleRate;
}

// Walks the chunks of a RIFF or RF64 file to its format and its samples.
WavRecording readWav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    WavRecording wav;
    const auto read32 = [&](std::size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    // The chunks start after 12 bytes of file header. A file that is missing or shorter gives an
    // empty recording.
    if (bytes.size() < 12) {
        return wav;
    }
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string tag(bytes.data() + at, 4);
        uint64_t size = read32(at + 4);
        if (tag == "fmt " && at + 16 <= bytes.size()) {
            // The chunk body starts at `at + 8`: the channel count is 2 bytes into it, the sample
            // rate 4.
            uint16_t channels = 0;
            std::memcpy(&channels, bytes.data() + at + 10, 2);
            wav.channels = channels;
            wav.sampleRate = static_cast<int>(read32(at + 12));
        } else if (tag == "data") {
            // The samples written so far, whatever the header says yet.
            const std::size_t start = at + 8;
            // Bytes at the end that do not fill a 4-byte sample are left out.
            wav.samples.resize((bytes.size() - start) / 4);
            std::memcpy(wav.samples.data(), bytes.data() + start, wav.samples.size() * 4);
            break;
        }
        // Chunks are padded to even lengths: a body of 17 bytes moves on by 8 + 17 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    return wav;
}

}  // namespace lorvane::test
