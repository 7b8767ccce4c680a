/*
 * Checks what a MediaController does before anything is played: opening in the constructor,
 * choosing streams in load(), and shutting down. ControllerFixture builds one on a clip with null
 * in place of the outputs. The tests then compare the streams it chose with the lists of its own
 * FormatContext, and use the counters to see that loading alone reports nothing.
 */
#include "engine/media_controller.h"

#include <atomic>

#include <gtest/gtest.h>

#include "engine/format_context.h"
#include "engine/media_stream.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// A controller whose callbacks only count, as a bridge would see them.
struct ControllerFixture {
    explicit ControllerFixture(const std::string& path)
        : controller(std::make_shared<MediaController>(
              path, [this](double) { ++positionCalls; },
              [this](MediaController::State) { ++stateCalls; },
              [this](const std::string&) { ++logCalls; }, nullptr, nullptr, nullptr)) {}

    // Atomic because the engine may call back from its worker threads.
    std::atomic<int> positionCalls = 0;
    std::atomic<int> stateCalls = 0;
    std::atomic<int> logCalls = 0;
    // Declared last on purpose: the counters exist before the controller is built and outlive it
    // while it is destroyed, and its callbacks reach them through `this`.
    std::shared_ptr<MediaController> controller;
};

TEST(MediaControllerTest, MissingSourceIsNotOpened) {
    const std::string path = test::mediaPath("missing.mp4");
    testing::internal::CaptureStderr();
    // The file is opened during construction, so the capture has to surround this line.
    ControllerFixture fixture(path);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fixture.controller->isOpened());
    EXPECT_EQ(written, "unable to open " + path + ": No such file or directory\n");
}

// What load() should return and which kinds of stream it should choose. A file may open and still
// not load, as unknown_codec.mka does.
struct LoadCase {
    const char* file;
    bool loads;
    bool hasVideo;
    bool hasAudio;
};

class MediaControllerLoadTest : public testing::TestWithParam<LoadCase> {};

TEST_P(MediaControllerLoadTest, ChoosesTheFirstStreams) {
    const LoadCase& expected = GetParam();
    ControllerFixture fixture(test::mediaPath(expected.file));
    MediaController& controller = *fixture.controller;
    ASSERT_TRUE(controller.isOpened());
    EXPECT_EQ(controller.load(), expected.loads);
    EXPECT_EQ(controller.videoStream() != nullptr, expected.hasVideo);
    EXPECT_EQ(controller.audioStream() != nullptr, expected.hasAudio);
    const auto format = controller.formatContext();
    // Guarded by the expectation because front() on an empty list is undefined.
    if (expected.hasVideo) {
        // Compares pointers: the controller shares the stream object in the list and does not make
        // one of its own.
        EXPECT_EQ(controller.videoStream(), format->videoStreams().front());
    }
    if (expected.hasAudio) {
        EXPECT_EQ(controller.audioStream(), format->audioStreams().front());
    }
    // These last checks hold for every case, so a failed load() also leaves the controller paused
    // and silent.
    EXPECT_EQ(controller.state(), MediaController::Paused);
    EXPECT_EQ(controller.subtitleStream(), nullptr);
    // The counters only go up, so a sum of zero means that each of them is zero.
    EXPECT_EQ(fixture.positionCalls + fixture.stateCalls + fixture.logCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Clips, MediaControllerLoadTest,
                         testing::Values(LoadCase{"audio_video.mkv", true, true, true},
                                         LoadCase{"two_audio.mkv", true, true, true},
                                         LoadCase{"audio_only.m4a", true, false, true},
                                         // the cover picture is never the video stream
                                         LoadCase{"cover_art.mp3", true, false, true},
                                         LoadCase{"ac3_only.mka", true, false, true},
                                         LoadCase{"film_dts_51.mkv", true, true, true},
                                         // nothing the engine decodes
                                         LoadCase{"unknown_codec.mka", false, false, false},
                                         // a side subtitle file opened as media
                                         LoadCase{"subtitles_cp1251.srt", false, false, false}));

TEST(MediaControllerTest, SecondAudioTrackIsNotChosen) {
    ControllerFixture fixture(test::mediaPath("two_audio.mkv"));
    ASSERT_TRUE(fixture.controller->load());
    const auto format = fixture.controller->formatContext();
    // With fewer than two tracks, taking the first would prove nothing.
    ASSERT_EQ(format->audioStreams().size(), 2u);
    EXPECT_EQ(fixture.controller->audioStream()->index(), format->audioStreams()[0]->index());
}

TEST(MediaControllerTest, ManyControllersComeAndGo) {
    // Construction makes six idle workers and destruction joins them; nothing may leak or hang.
    for (int i = 0; i < 20; ++i) {
        // Destroyed at the end of each turn, so one controller has shut down before the next is
        // built. A worker that could not be joined would show as a test that never ends.
        ControllerFixture fixture(test::mediaPath("audio_video.mkv"));
        ASSERT_TRUE(fixture.controller->load());
    }
}

}  // namespace
}  // namespace lorvane
