// The back-end choice on the command line: `lorvane play --backend=...` and
// `lorvane probe --backend FILE` with the hardware acceleration preference.
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "app/play_options.h"
#include "app/preferences.h"
#include "app/probe_command.h"
#include "backends/generated_media.h"
#include "platform/defaults.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// With no --backend the choice is left to "auto"; a refused value gives no options and leaves the
// reason in error.
TEST(PlayBackendOptionTest, ChoosesAutoUnlessTold) {
    std::string error;
    EXPECT_EQ(PlayOptions::parse({"a.mp4"}, error)->backend, "auto");
    EXPECT_EQ(PlayOptions::parse({"a.mp4", "--backend=engine"}, error)->backend, "engine");
    const auto system =
        PlayOptions::parse({"a.mp4", "--backend=system", "--audio-out=null"}, error);
    // Stopping here keeps the next line from reading options that are not there, and the printed
    // error tells why parsing failed.
    ASSERT_TRUE(system) << error;
    EXPECT_EQ(system->backend, "system");

    EXPECT_FALSE(PlayOptions::parse({"a.mp4", "--backend=gpu"}, error));
    EXPECT_EQ(error, "--backend needs auto, engine or system");
    // Only our engine writes WAV files.
    EXPECT_FALSE(PlayOptions::parse({"a.mp4", "--backend=system", "--audio-out=x.wav"}, error));
    // The same back end was accepted above with --audio-out=null, so it is the WAV path that is
    // refused here.
    EXPECT_EQ(error, "--backend=system plays to --audio-out=device or null");
}

// Runs probeCommand inside the test process, with a configuration folder of its own so that stored
// preferences stay apart from the user's.
class ProbeBackendTest : public testing::Test {
  protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", test::scratchFolder("config").c_str(), 1); }
    std::string probe(const std::string& path) {
        std::ostringstream out;
        // The status is checked here, so this helper suits successful probes only; the test of
        // refusals calls probeCommand directly.
        EXPECT_EQ(probeCommand({"--backend", path}, out), 0);
        return out.str();
    }
};

TEST_F(ProbeBackendTest, OneLineWithTheBackEndAndWhy) {
    const std::string movie = test::h264AacMp4("clip2.mp4", 2);
    EXPECT_EQ(probe(movie), "system: MP4 with H.264 video and AAC audio\n");
    EXPECT_EQ(probe(test::mediaPath("audio_video.mkv")),
              "engine: container video/x-matroska is not MP4, MOV, M4V, 3GP or HLS\n");
    EXPECT_EQ(probe(test::mediaPath("audio_only.m4a")), "engine: not a video file\n");

    // The file that gave "system" above now gives "engine", so the preference outweighs a
    // container and codecs that fit.
    Defaults::setBoolean(kHardwareAccelerationPreference, false);
    Defaults::sync();
    EXPECT_EQ(probe(movie), "engine: hardware acceleration is off\n");
}

TEST_F(ProbeBackendTest, BadArgumentsAreRefused) {
    std::ostringstream out;
    // No file and two files both give status 2: exactly one path must follow --backend.
    EXPECT_EQ(probeCommand({"--backend"}, out), 2);
    EXPECT_EQ(probeCommand({"--backend", "a", "b"}, out), 2);
}

}  // namespace
}  // namespace lorvane
