// `lorvane play` with the playback options a person would set at the player, measured in the
// sound it writes.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "support/test_media.h"
#include "support/wav_recording.h"

namespace lorvane {
namespace {

// Plays `source` with `options` into a WAV file and reads it back.
test::WavRecording playToWav(const std::string& source, const std::string& options,
                             const std::string& name) {
    const auto wav = test::scratchFolder("playback-options") / (name + ".wav");
    const std::string command = std::string(LORVANE_EXECUTABLE) + " play '" +
                                test::mediaPath(source) + "' --audio-out='" + wav.string() + "' " +
                                options;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return test::readWav(wav.string());
}

TEST(PlaybackCommandTest, SpeedShortensTheSoundAndKeepsItsPitch) {
    const auto sound = playToWav("tone_6s.flac", "--speed=1.5", "speed");
    EXPECT_NEAR(sound.soundingSeconds(), 4.0, 0.02);
    EXPECT_NEAR(sound.toneFrequency(), 440.0, 2.0);
}

}  // namespace
}  // namespace lorvane
