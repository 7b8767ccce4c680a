// The WAV files the sink writes, as FFmpeg reads them back: every sample it wrote, whether the
// file stayed RIFF or had to become RF64, and a valid file when the source gave no sound at all.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/media_controller.h"
#include "output/audio_graph.h"
#include "output/wav_audio_sink.h"
#include "support/state_recorder.h"
#include "support/test_media.h"
#include "support/wav_recording.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

uint64_t read64(const std::string& bytes, std::size_t at) {
    uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, 8);
    return value;
}

// The file decoded by FFmpeg's command line, as interleaved float.
std::vector<float> ffmpegDecode(const fs::path& wav) {
    const fs::path raw = wav.string() + ".raw";
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + wav.string() +
                                "' -f f32le -c:a pcm_f32le '" + raw.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string bytes = readBytes(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Plays `source` into `wav`, after a seek to `start` (a fraction of the duration) when given.
void playInto(const std::string& source, const fs::path& wav, uint64_t riffDataLimit,
              double start = -1) {
    test::StateRecorder states;
    auto graph = std::make_shared<AudioGraph>(
        std::make_unique<WavAudioSink>(wav.string(), false, riffDataLimit));
    MediaController controller(source, nullptr, states.callback(), nullptr, graph, nullptr,
                               nullptr);
    ASSERT_TRUE(controller.load());
    if (start >= 0) {
        controller.seekFrame(start);
    }
    controller.play();
    ASSERT_TRUE(states.waitFor(MediaController::Finished));
}

struct Layout {
    const char* name;
    uint64_t riffDataLimit;
    const char* riff;
    const char* reserved;  // the chunk after "WAVE"
};

class WavLayoutTest : public testing::TestWithParam<Layout> {};

// A small limit stands in for the 4 GiB of real RIFF files, which would take hours to write.
TEST_P(WavLayoutTest, FfmpegReadsBackEverySampleWritten) {
    const Layout& layout = GetParam();
    const fs::path wav = test::scratchFolder(std::string("wav_layout_") + layout.name) / "out.wav";
    playInto(test::mediaPath("tone_44100_stereo.m4a"), wav, layout.riffDataLimit);

    const std::string bytes = readBytes(wav);
    ASSERT_GT(bytes.size(), WavAudioSink::kHeaderBytes);
    const uint64_t dataBytes = bytes.size() - WavAudioSink::kHeaderBytes;
    EXPECT_EQ(bytes.substr(0, 4), layout.riff);
    EXPECT_EQ(bytes.substr(12, 4), layout.reserved);
    if (std::string(layout.riff) == "RF64") {
        EXPECT_EQ(read64(bytes, 20), bytes.size() - 8);  // the RIFF size
        EXPECT_EQ(read64(bytes, 28), dataBytes);
        EXPECT_EQ(read64(bytes, 36), dataBytes / 8);  // stereo float frames
    }
    const auto written = test::readWav(wav.string());
    EXPECT_EQ(written.channels, 2);
    EXPECT_EQ(written.sampleRate, 44100);
    ASSERT_GT(written.seconds(), 2.9);
    EXPECT_EQ(ffmpegDecode(wav), written.samples);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WavLayoutTest,
    testing::Values(Layout{"Riff", WavAudioSink::kRiffDataLimit, "RIFF", "JUNK"},
                    // Outgrown a tenth of a second in.
                    Layout{"Rf64", 44100 * 8 / 10, "RF64", "ds64"}),
    [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

class WavAtTheEndTest : public testing::TestWithParam<std::tuple<const char*, double>> {};

// A start at or just before the end plays little or nothing; the file is a valid WAV all the
// same, with no more sound than the source has left.
TEST_P(WavAtTheEndTest, IsAValidShortFile) {
    const auto& [name, start] = GetParam();
    const fs::path wav = test::scratchFolder("wav_at_end") / (std::string(name) + ".wav");
    const std::string source = test::mediaPath(name);
    playInto(source, wav, WavAudioSink::kRiffDataLimit, start);

    const auto written = test::readWav(wav.string());
    EXPECT_GT(written.channels, 0);
    EXPECT_GT(written.sampleRate, 0);
    EXPECT_EQ(ffmpegDecode(wav), written.samples);
    EXPECT_LT(written.soundingSeconds(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Files, WavAtTheEndTest,
                         testing::Combine(testing::Values("tagged.mp3", "audio_only.m4a",
                                                          "audio_video.mkv", "ac3_only.mka",
                                                          "unsigned_8bit.wav"),
                                          testing::Values(0.999, 1.0)));

}  // namespace
}  // namespace lorvane
