// The outputs of `lorvane play`: the gains given with --eq are heard until the equalizer pane
// chooses others.
#include "app/command_outputs.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/preferences.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "platform/defaults.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

const bool kPrivateConfig = [] {
    const auto folder =
        fs::temp_directory_path() / ("lorvane-command-outputs-test-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return true;
}();

TEST(CommandOutputsTest, ThePanesGainsReplaceTheCommandLines) {
    Defaults::setFloatList(kEqualizerGainsPreference, std::vector<float>(10, 0.0f));
    const std::vector<float> jazz = {0, 0, 0, 3.6f, 3.6f, 3.6f, 0, 2.4f, 4.8f, 4.8f};
    CommandOutputs outputs(std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>()), nullptr,
                           nullptr, nullptr, nullptr, jazz);
    EXPECT_EQ(outputs.equalizerGains(), jazz);
    EXPECT_EQ(outputs.equalizerGains(), jazz);  // asked again, nothing changed

    // The pane stores a preset: the back end's next update takes the stored gains.
    Defaults::setFloatList(kEqualizerGainsPreference, std::vector<float>(10, 6.0f));
    EXPECT_EQ(outputs.equalizerGains(), std::nullopt);
    // Set back to what it was at the start, it is still the pane's choice.
    Defaults::setFloatList(kEqualizerGainsPreference, std::vector<float>(10, 0.0f));
    EXPECT_EQ(outputs.equalizerGains(), std::nullopt);

    // Without --eq the preference is heard from the start.
    CommandOutputs plain(std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>()), nullptr,
                         nullptr, nullptr, nullptr, std::nullopt);
    EXPECT_EQ(plain.equalizerGains(), std::nullopt);
}

}  // namespace
}  // namespace lorvane
