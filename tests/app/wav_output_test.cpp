// `lorvane play --audio-out=FILE.wav` on a movie: the file holds the movie's sound, as long as the
// movie, with no silence slipped in.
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

namespace lorvane {
namespace {

namespace fs = std::filesystem;

struct Wav {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};

// A 32-bit float WAV with the canonical 44-byte header, as the WAV output writes it.
Wav readWav(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    Wav wav;
    if (bytes.size() < 44) {
        return wav;
    }
    uint16_t channels = 0;
    uint32_t rate = 0;
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    wav.channels = channels;
    wav.rate = static_cast<int>(rate);
    wav.samples.resize((bytes.size() - 44) / 4);
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 4);
    return wav;
}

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
    ASSERT_GT(wav.rate, 0);
    const std::size_t frames = wav.samples.size() / wav.channels;
    EXPECT_NEAR(static_cast<double>(frames) / wav.rate, GetParam().seconds, 0.1);

    const fs::path reference = folder / "reference.f32";
    const std::string decode = "ffmpeg -nostdin -loglevel error -y -i '" + source +
                               "' -f f32le -ac " + std::to_string(wav.channels) + " -ar " +
                               std::to_string(wav.rate) + " '" + reference.string() + "'";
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

INSTANTIATE_TEST_SUITE_P(MovieAndSound, WavOutputTest,
                         testing::Values(Case{"movie_10s.mkv", 10.0},
                                         Case{"float_interleaved.wav", 1.0}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace lorvane
