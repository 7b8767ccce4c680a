// `lorvane play --audio-out=FILE.wav` on a movie: the file holds the movie's sound, as long as the
// movie, with no silence slipped in.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_media.h"
#include "support/wav_recording.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

using test::readWav;
using Wav = test::WavRecording;

std::vector<float> readRaw(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

struct Case {
    const char* name;
    double seconds;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class WavOutputTest : public testing::TestWithParam<Case> {};

// A movie is written at the pictures' pace, sound alone as fast as it decodes; either way the
// file holds the source's own sound from its first sample to its last, and nothing else but the
// few milliseconds of silence before a movie's first picture.
TEST_P(WavOutputTest, GivesTheSourcesLengthOfItsOwnSound) {
    const fs::path folder = test::scratchFolder("wav");
    const std::string source = test::mediaPath(GetParam().name);
    const fs::path out = folder / "out.wav";
    const std::string play = std::string(LORVANE_EXECUTABLE) + " play '" + source +
                             "' --video-out=null --audio-out='" + out.string() + "'";
    ASSERT_EQ(std::system(play.c_str()), 0) << play;
    const Wav wav = readWav(out);
    ASSERT_GT(wav.channels, 0);
    ASSERT_GT(wav.sampleRate, 0);
    const std::size_t frames = wav.samples.size() / wav.channels;
    EXPECT_NEAR(static_cast<double>(frames) / wav.sampleRate, GetParam().seconds, 0.1);

    const fs::path reference = folder / "reference.f32";
    const std::string decode = "ffmpeg -nostdin -loglevel error -y -i '" + source +
                               "' -f f32le -ac " + std::to_string(wav.channels) + " -ar " +
                               std::to_string(wav.sampleRate) + " '" + reference.string() + "'";
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
    const auto expected = readRaw(reference);
    ASSERT_GT(expected.size(), 4800u);
    const std::size_t window = 4800;
    std::size_t offset = 0;
    double best = std::numeric_limits<double>::max();
    for (std::size_t candidate = 0;
         candidate + window < std::min<std::size_t>(wav.samples.size(), 48000); ++candidate) {
        double difference = 0;
        for (std::size_t i = 0; i < window; ++i) {
            difference += std::abs(wav.samples[candidate + i] - expected[i]);
        }
        if (difference < best) {
            best = difference;
            offset = candidate;
        }
    }
    float worst = 0;
    const std::size_t overlap = std::min(expected.size(), wav.samples.size() - offset);
    for (std::size_t i = 0; i < overlap; ++i) {
        worst = std::max(worst, std::abs(wav.samples[offset + i] - expected[i]));
    }
    EXPECT_LT(worst, 1e-3) << "offset " << offset;
    EXPECT_EQ(overlap, expected.size());
}

// A start at the very end ends the item as the end of the file does: a valid WAV that FFmpeg
// reads, with at most a few samples of sound.
TEST(WavOutputAtTheEnd, IsAValidFileFfmpegReads) {
    const fs::path folder = test::scratchFolder("wav-at-end");
    for (const char* name : {"tagged.mp3", "audio_video.mkv"}) {
        for (const char* start : {"0.999", "1"}) {
            SCOPED_TRACE(std::string(name) + " from " + start);
            const fs::path out = folder / "out.wav";
            const std::string play = std::string(LORVANE_EXECUTABLE) + " play '" +
                                     test::mediaPath(name) + "' --video-out=null --start=" + start +
                                     " --audio-out='" + out.string() + "' 2>/dev/null";
            ASSERT_EQ(std::system(play.c_str()), 0) << play;
            const std::string probe =
                "ffprobe -v error -show_entries stream=channels -of csv=p=0 '" + out.string() +
                "' > '" + out.string() + ".txt'";
            ASSERT_EQ(std::system(probe.c_str()), 0) << "FFmpeg cannot read the file";
            const Wav wav = readWav(out);
            EXPECT_GT(wav.channels, 0);
            EXPECT_LT(wav.soundingSeconds(), 0.5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MovieAndSound, WavOutputTest,
                         testing::Values(Case{"movie_10s.mkv", 10.0},
                                         Case{"float_interleaved.wav", 1.0}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

std::string testName(const char* file) {
    std::string name = file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// Films with cinema sound: the engine decodes it, every channel, sample for sample as FFmpeg's
// command line does.
INSTANTIATE_TEST_SUITE_P(CinemaSound, WavOutputTest,
                         testing::Values(Case{"film_ac3_51.mp4", 2.0},
                                         Case{"film_eac3_stereo.mp4", 2.0},
                                         Case{"film_dts_51.mp4", 2.0},
                                         Case{"film_dts_51.mkv", 2.0}),
                         [](const auto& info) { return testName(info.param.name); });

// The pitch of one channel between two times, from the crossings of a band around zero a quarter
// of the peak wide (so that coding noise near zero counts no crossing); 0 for silence.
double pitch(const Wav& wav, int channel, double from, double to) {
    const auto first = static_cast<std::size_t>(from * wav.sampleRate);
    const auto last = static_cast<std::size_t>(to * wav.sampleRate);
    float peak = 0;
    for (std::size_t frame = first; frame < last; ++frame) {
        peak = std::max(peak, std::abs(wav.samples[frame * wav.channels + channel]));
    }
    if (peak < 0.01f) {
        return 0;
    }
    const float band = peak / 4;
    bool positive = false;
    int rises = 0;
    for (std::size_t frame = first; frame < last; ++frame) {
        const float sample = wav.samples[frame * wav.channels + channel];
        if (!positive && sample > band) {
            positive = true;
            ++rises;
        } else if (positive && sample < -band) {
            positive = false;
        }
    }
    return rises / (to - from);
}

struct ToneCase {
    const char* name;
    std::vector<double> pitches;  // per channel, in the file's channel order
};

void PrintTo(const ToneCase& c, std::ostream* out) {
    *out << c.name;
}

class CinemaSoundTest : public testing::TestWithParam<ToneCase> {};

// Each channel of the film's mix holds its own tone through the whole film. (In Matroska, sound
// coded with a priming delay starts a few milliseconds before the pictures, so the sample-exact
// comparison above is left to the MP4 files and to DTS, which has no such delay.)
TEST_P(CinemaSoundTest, EveryChannelHoldsItsTone) {
    const fs::path out = test::scratchFolder("tone") / "out.wav";
    const std::string play = std::string(LORVANE_EXECUTABLE) + " play '" +
                             test::mediaPath(GetParam().name) + "' --video-out=null --audio-out='" +
                             out.string() + "'";
    ASSERT_EQ(std::system(play.c_str()), 0) << play;
    const Wav wav = readWav(out);
    const auto& pitches = GetParam().pitches;
    ASSERT_EQ(wav.channels, static_cast<int>(pitches.size()));
    ASSERT_EQ(wav.sampleRate, 48000);
    const double seconds = static_cast<double>(wav.samples.size() / wav.channels) / wav.sampleRate;
    EXPECT_NEAR(seconds, 2.0, 0.1);
    for (int channel = 0; channel < wav.channels; ++channel) {
        for (const double start : {0.1, 0.9}) {
            EXPECT_NEAR(pitch(wav, channel, start, start + 0.9), pitches[channel],
                        pitches[channel] * 0.03)
                << "channel " << channel << " from " << start << " s";
        }
    }
}

const std::vector<double> kSurround = {440, 554, 659, 55, 330, 392};  // FL FR FC LFE SL SR

INSTANTIATE_TEST_SUITE_P(Films, CinemaSoundTest,
                         testing::Values(ToneCase{"film_ac3_51.mkv", kSurround},
                                         ToneCase{"film_eac3_stereo.mkv", {440, 440}},
                                         ToneCase{"film_eac3_51.mkv", kSurround},
                                         ToneCase{"film_truehd_51.mkv", kSurround}),
                         [](const auto& info) { return testName(info.param.name); });

}  // namespace
}  // namespace lorvane
