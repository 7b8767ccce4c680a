// The first and the last samples of a file's sound, compared with FFmpeg's own decode of it:
// encoder delay and priming dropped, the last frame's padding dropped, nothing lost at the end.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/media_controller.h"
#include "output/audio_graph.h"
#include "output/null_video_render.h"
#include "output/wav_audio_sink.h"
#include "support/state_recorder.h"
#include "support/test_media.h"
#include "support/wav_recording.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// FFmpeg's decode of the first sound stream as interleaved float.
test::WavRecording ffmpegDecode(const std::string& source, const fs::path& folder) {
    const fs::path wav = folder / "reference.wav";
    const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + source +
                                "' -map 0:a:0 -c:a pcm_f32le '" + wav.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return test::readWav(wav.string());
}

// The source played from its start as the player starts it (moved to the start, then played), or
// after a seek elsewhere first; at a device's pace where pictures play along.
test::WavRecording play(const std::string& source, const fs::path& folder, bool pictures,
                        double seekFirst = -1) {
    const fs::path wav = folder / "played.wav";
    {
        test::StateRecorder states;
        auto graph =
            std::make_shared<AudioGraph>(std::make_unique<WavAudioSink>(wav.string(), pictures));
        MediaController controller(source, nullptr, states.callback(), nullptr, graph,
                                   std::make_shared<NullVideoRender>(), nullptr);
        EXPECT_TRUE(controller.load());
        if (seekFirst >= 0) {
            controller.seekFrame(seekFirst);
        }
        controller.seekFrame(0);
        controller.play();
        EXPECT_TRUE(states.waitFor(MediaController::Finished));
    }
    return test::readWav(wav.string());
}

struct Edge {
    const char* file;
    // Largest difference allowed per sample: 0 where both decode to float alike, one step of
    // 16-bit sound where the engine hands the output 16-bit samples.
    float tolerance;
    bool pictures = false;
};

void PrintTo(const Edge& edge, std::ostream* out) {
    *out << edge.file;
}

class SoundEdgesTest : public testing::TestWithParam<Edge> {};

// Compares what the engine played with FFmpeg's decode, sample by sample.
void expectSameSound(const test::WavRecording& played, const test::WavRecording& reference,
                     float tolerance) {
    ASSERT_EQ(played.channels, reference.channels);
    ASSERT_EQ(played.sampleRate, reference.sampleRate);
    const std::size_t channels = reference.channels;
    ASSERT_GT(reference.samples.size(), channels * 1000);
    // The output may run on in silence after the end; it must hold nothing else.
    ASSERT_GE(played.samples.size(), reference.samples.size())
        << "lost " << (reference.samples.size() - played.samples.size()) / channels << " frames";
    std::size_t worst = 0;
    float worstDifference = 0;
    for (std::size_t i = 0; i < reference.samples.size(); ++i) {
        const float difference = std::fabs(played.samples[i] - reference.samples[i]);
        if (difference > worstDifference) {
            worstDifference = difference;
            worst = i;
        }
    }
    EXPECT_LE(worstDifference, tolerance) << "at frame " << worst / channels;
    const auto tail = std::find_if(played.samples.begin() + reference.samples.size(),
                                   played.samples.end(), [](float s) { return s != 0.0f; });
    EXPECT_EQ(tail, played.samples.end())
        << "sound " << (tail - played.samples.begin()) / channels << " frames in, past the end";
}

TEST_P(SoundEdgesTest, MatchesFfmpegsDecodeSampleForSample) {
    const Edge& edge = GetParam();
    const std::string source = test::mediaPath(edge.file);
    const fs::path folder = test::scratchFolder(std::string("edges_") + edge.file);
    expectSameSound(play(source, folder, edge.pictures), ffmpegDecode(source, folder),
                    edge.tolerance);
}

// Back to the start after a seek elsewhere: the container's index leads to the priming packets.
TEST(SoundEdgesSeekTest, BackToTheStartAfterASeekKeepsThePriming) {
    for (const char* file : {"edge_aac.m4a", "edge_aac_mono.m4a", "edge_aac.mkv"}) {
        SCOPED_TRACE(file);
        const std::string source = test::mediaPath(file);
        const fs::path folder = test::scratchFolder(std::string("edges_back_") + file);
        expectSameSound(play(source, folder, false, 0.5), ffmpegDecode(source, folder), 0);
    }
}

constexpr float kExact = 0;
constexpr float kSixteenBit = 1.0f / 32768;

INSTANTIATE_TEST_SUITE_P(
    Formats, SoundEdgesTest,
    testing::Values(Edge{"edge_wmav2.wma", kExact}, Edge{"edge_mp3_8k_mono.mp3", kExact},
                    Edge{"edge_mp3_44k.mp3", kExact}, Edge{"edge_aac.m4a", kExact},
                    Edge{"edge_aac_mono.m4a", kExact}, Edge{"edge_aac_video.mp4", kExact, true},
                    Edge{"edge_aac.mkv", kExact}, Edge{"edge_opus.ogg", kExact},
                    Edge{"edge_opus.mka", kExact}, Edge{"edge_vorbis.ogg", kExact},
                    Edge{"edge_flac.flac", kSixteenBit}, Edge{"edge_mp2.mp2", kExact},
                    Edge{"edge_ac3.ac3", kExact}),
    [](const testing::TestParamInfo<Edge>& info) {
        std::string name = info.param.file;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

}  // namespace
}  // namespace lorvane
