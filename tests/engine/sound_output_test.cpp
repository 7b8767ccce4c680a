// The sound output as the engine meets it: sources with more channels than a device takes, and
// outputs that fail to open or start.
#include <gtest/gtest.h>

#include "engine/media_controller.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "output/sdl_audio_sink.h"
#include "support/failing_audio_sink.h"
#include "support/media_contents.h"
#include "support/state_recorder.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

struct Player {
    Player(const char* name, std::unique_ptr<AudioSink> sink)
        : controller(std::make_shared<MediaController>(
              test::mediaPath(name), nullptr, states.callback(), nullptr,
              std::make_shared<AudioGraph>(std::move(sink)), std::make_shared<NullVideoRender>(),
              nullptr)) {
        EXPECT_TRUE(controller->load()) << name;
    }
    test::StateRecorder states;
    std::shared_ptr<MediaController> controller;
};

class ManyChannelsTest : public testing::TestWithParam<const char*> {};

// SDL opens no device with more than eight channels, not even its dummy one: the engine mixes
// the source down to what the output takes, and the sound plays to its end.
TEST_P(ManyChannelsTest, PlaysToTheEndOnTheDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto file = test::readMediaContents(test::mediaPath(GetParam()));
    Player player(GetParam(), std::make_unique<SdlAudioSink>());
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    EXPECT_NEAR(player.controller->audioPlayingNanoseconds() / 1e9, file.sound / 1e9, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Sources, ManyChannelsTest,
                         testing::Values("channels_16.wav", "surround_7_1.mkv", "surround_5_1.mp4"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

struct FailureCase {
    const char* name;
    int openStatus;
    int startStatus;
    const char* report;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name << " " << c.report;
}

class OutputFailureTest : public testing::TestWithParam<FailureCase> {};

// An output that cannot play ends the source with its failure on standard error, whether
// pictures play along or not, instead of leaving the reader and the pictures waiting for it.
TEST_P(OutputFailureTest, EndsTheSourceWithTheReport) {
    const FailureCase& c = GetParam();
    Player player(c.name, std::make_unique<test::FailingAudioSink>(c.openStatus, c.startStatus));
    testing::internal::CaptureStderr();
    player.controller->play();
    const bool finished = player.states.waitFor(MediaController::Finished);
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished);
    EXPECT_NE(written.find(std::string(c.report) + "\n"), std::string::npos) << written;
    EXPECT_EQ(player.states.states(), (std::vector<int>{0, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputFailureTest,
    testing::Values(
        FailureCase{"sync_clip.mkv", -5, 0, "P11AudioRender: failed to create output node (-5)"},
        FailureCase{"long_audio.m4a", -5, 0, "P11AudioRender: failed to create output node (-5)"},
        FailureCase{"sync_clip.mkv", 0, -7, "P11AudioRender: start failed (-7)"},
        FailureCase{"long_audio.m4a", 0, -7, "P11AudioRender: start failed (-7)"}));

}  // namespace
}  // namespace lorvane
