/*
 * Measures media so tests can compare what was played or recorded with what a file holds. One part
 * demuxes a file with the engine, taking picture times from the packets and decoding just the
 * sound to count its samples. The other loads a WAV into interleaved floats and measures its
 * length and silences. There, a frame is one sample per channel, and silence means samples of
 * exactly zero, so faint noise counts as sound.
 */
#include "support/media_contents.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_stream.h"
#include "engine/packet.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane::test {

// Uses the first video and the first audio stream and passes over packets of others. A file that
// cannot be opened or probed gives empty contents, the same as one with neither stream.
MediaContents readMediaContents(const std::string& path) {
    MediaContents contents;
    const auto format = FormatContext::open(path);
    if (!format || !format->findStreams()) {
        return contents;
    }
    const auto video = format->videoStreams().empty() ? nullptr : format->videoStreams().front();
    const auto audio = format->audioStreams().empty() ? nullptr : format->audioStreams().front();
    int64_t samples = 0;
    int rate = 0;
    int error = 0;
    while (const auto packet = format->readPacket(error)) {
        const int index = packet->get()->stream_index;
        if (video && index == video->index()) {
            const AVRational base = video->stream()->time_base;
            contents.pictures.push_back(timestampToNanoseconds(packet->get()->pts, base));
        } else if (audio && index == audio->index()) {
            bool failed = false;
            // One packet may hold several blocks of sound, so it is drained before the next is
            // read.
            while (const auto block = audio->decodeAudio(*packet, failed)) {
                samples += block->get()->nb_samples;
                rate = block->get()->sample_rate;
            }
        }
    }
    // Packets come in decoding order, which differs from presentation order where pictures refer
    // to later ones.
    std::sort(contents.pictures.begin(), contents.pictures.end());
    // Multiplying before dividing keeps the fraction of a second: 72000 samples at 48000 Hz give
    // 1,500,000,000 ns. The rate stays 0 when no sound was decoded.
    contents.sound = rate > 0 ? samples * 1'000'000'000 / rate : 0;
    return contents;
}

double WavRecording::seconds() const {
    return channels > 0 && sampleRate > 0
               ? static_cast<double>(samples.size()) / channels / sampleRate
               : 0.0;
}

// The index found counts interleaved samples, hence the division by channels: index 9600 in 48000
// Hz stereo is 0.1 s. A recording that is all zeros gives its whole length.
double WavRecording::leadingSilence() const {
    const auto first = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0; });
    return channels > 0 ? static_cast<double>(first - samples.begin()) / channels / sampleRate
                        : 0.0;
}

// Only silence between two sounds counts. With one channel, 0 0 x 0 0 0 x 0 gives 3 frames: the
// run before the first sound is skipped by `heard`, and the last is never compared because no
// sound ends it.
double WavRecording::longestGap() const {
    std::size_t longest = 0;
    std::size_t run = 0;
    bool heard = false;
    for (std::size_t frame = 0; frame * channels < samples.size(); ++frame) {
        const bool silent =
            std::all_of(samples.begin() + frame * channels,
                        samples.begin() + (frame + 1) * channels, [](float s) { return s == 0; });
        if (!silent) {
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
    // One millisecond in frames, 48 at 48000 Hz. A run of up to 48 silent frames is added when the
    // next sound comes; a longer one is left out whole, as is any run at the end.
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

// Expects a 44-byte header followed by 32-bit float samples, on a little-endian machine. A missing
// or shorter file gives a default recording.
WavRecording readWav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    WavRecording wav;
    if (bytes.size() < 44) {
        return wav;
    }
    uint16_t channels = 0;
    uint32_t rate = 0;
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    wav.channels = channels;
    wav.sampleRate = static_cast<int>(rate);
    // Bytes that do not fill a last sample are dropped: 1046 bytes give 250 samples.
    wav.samples.resize((bytes.size() - 44) / 4);
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 4);
    return wav;
}

}  // namespace lorvane::test
