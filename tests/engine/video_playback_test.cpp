// Pictures on the clock, seeking and stream switching, with real outputs: the audio graph at a
// device's pace and a video output that logs every present.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "engine/format_context.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "output/present_log.h"
#include "output/sdl_audio_sink.h"
#include "output/wav_audio_sink.h"
#include "support/eventually.h"
#include "support/recording_audio_render.h"
#include "support/state_recorder.h"
#include "support/test_media.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {
namespace {

struct VideoPlayer {
    VideoPlayer(const char* name, std::shared_ptr<AudioRender> audio)
        : log(std::make_shared<PresentLog>(std::make_shared<NullVideoRender>())),
          controller(std::make_shared<MediaController>(
              test::mediaPath(name), nullptr, states.callback(), nullptr, audio, log, nullptr)) {
        EXPECT_TRUE(controller->load()) << name;
        auto* engine = controller.get();
        log->setClocks([engine] { return engine->presentedPictureNanoseconds(); },
                       [engine] { return engine->audioPlayingNanoseconds(); });
    }
    test::StateRecorder states;
    std::shared_ptr<PresentLog> log;
    std::shared_ptr<MediaController> controller;
};

std::shared_ptr<AudioRender> pacedNullAudio() {
    return std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>());
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * (values.size() - 1))];
}

TEST(VideoPlaybackTest, PicturesOfA25FpsClipAre40MillisecondsApart) {
    VideoPlayer player("video_only.mkv", pacedNullAudio());
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    const auto rows = player.log->rows();
    ASSERT_GE(rows.size(), 95u);  // 4 s at 25 per second
    std::vector<double> gaps;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].picture - rows[i - 1].picture, 40'000'000);
        gaps.push_back((rows[i].steady - rows[i - 1].steady) / 1e6);
    }
    // Each present is due 40 ms after the one before, whatever a late wake-up cost: the
    // average holds exactly and most single gaps stay close.
    const double span = (rows.back().steady - rows.front().steady) / 1e6;
    EXPECT_NEAR(span / gaps.size(), 40.0, 2.0);
    EXPECT_NEAR(percentile(gaps, 0.5), 40.0, 3.0);
}

TEST(VideoPlaybackTest, AudioStartingLateGetsSilenceBeforeIt) {
    const auto wav = test::scratchFolder("late") / "out.wav";
    {
        VideoPlayer player(
            "late_audio.mkv",
            std::make_shared<AudioGraph>(std::make_unique<WavAudioSink>(wav.string(), true)));
        player.controller->play();
        ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    }
    std::ifstream file(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    constexpr std::size_t header = WavAudioSink::kHeaderBytes;
    ASSERT_GT(bytes.size(), header);
    std::vector<float> samples((bytes.size() - header) / 4);
    std::memcpy(samples.data(), bytes.data() + header, samples.size() * 4);
    const auto firstSound =
        std::find_if(samples.begin() + 1, samples.end(), [](float s) { return s != 0.0f; });
    const double silence = (firstSound - samples.begin()) / 48000.0;  // mono
    EXPECT_NEAR(silence, 1.0, 0.25);
}

// Plays the whole clip; for each picture after the first half second (the start-up handshake),
// how far (ms) its timestamp was from the sound heard when it was shown.
std::vector<double> syncOffsets(VideoPlayer& player) {
    player.controller->play();
    EXPECT_TRUE(player.states.waitFor(MediaController::Finished));
    const auto rows = player.log->rows();
    std::vector<double> offsets;
    for (std::size_t i = 12; i < rows.size(); ++i) {
        offsets.push_back(std::abs(rows[i].picture - rows[i].audio) / 1e6);
    }
    return offsets;
}

// On a sound device (SDL's dummy driver keeps a device's pace and buffering), each picture is
// shown when its moment of the sound is heard. The median offset measures the sync a viewer sees;
// single late wake-ups on a loaded machine do not move it.
TEST(VideoPlaybackTest, PicturesMeetTheSoundHeardWithin10Milliseconds) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    VideoPlayer player("sync_clip.mkv",
                       std::make_shared<AudioGraph>(std::make_unique<SdlAudioSink>()));
    const auto offsets = syncOffsets(player);
    ASSERT_GE(offsets.size(), 128u);
    EXPECT_LE(percentile(offsets, 0.5), 10.0);
}

TEST(VideoPlaybackTest, PicturesFollowTheAudioWithin45Milliseconds) {
    VideoPlayer player("sync_clip.mkv", pacedNullAudio());
    const auto offsets = syncOffsets(player);
    ASSERT_GE(offsets.size(), 128u);
    EXPECT_LE(percentile(offsets, 0.95), 45.0);
}

TEST(VideoControlTest, PlayPausePlayThenTheEnd) {
    VideoPlayer player("audio_video.mkv", std::make_shared<test::RecordingAudioRender>());
    player.controller->play();
    ASSERT_TRUE(test::eventually([&] { return player.log->rows().size() > 5; }));
    player.controller->pause();
    player.controller->pause();
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    EXPECT_EQ(player.states.states(), (std::vector<int>{0, 1, 0, 2}));
    player.controller->play();
    EXPECT_EQ(player.states.states().size(), 4u);
}

// A picture every two seconds: once the first is shown, the next one is drawn and waits for its
// moment. A pause or a stop ends that wait at once, without showing the picture.
struct SlowPictures : VideoPlayer {
    SlowPictures() : VideoPlayer("slow_pictures.mkv", pacedNullAudio()) {
        controller->play();
        EXPECT_TRUE(test::eventually([&] { return log->rows().size() == 1; }));
        EXPECT_TRUE(test::eventually([&] { return controller->positionNanoseconds() >= 2e9; }));
    }
    std::vector<int64_t> shown() {
        std::vector<int64_t> pictures;
        for (const auto& row : log->rows()) {
            pictures.push_back(row.picture);
        }
        return pictures;
    }
};

TEST(VideoControlTest, PauseInALongPictureGapShowsNothingUntilPlay) {
    SlowPictures player;
    player.controller->pause();
    EXPECT_EQ(player.shown(), (std::vector<int64_t>{0}));
    // The picture the pause held back is shown after the next play, in its turn.
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    EXPECT_EQ(player.shown(), (std::vector<int64_t>{0, 2'000'000'000, 4'000'000'000}));
}

TEST(VideoControlTest, StopInALongPictureGapShowsNothingMore) {
    std::shared_ptr<PresentLog> log;
    {
        SlowPictures player;
        log = player.log;
    }
    EXPECT_EQ(log->rows().size(), 1u);
}

TEST(VideoControlTest, SeekShowsThePictureThereAndPrimesTheQueues) {
    VideoPlayer player("sync_clip.mkv", std::make_shared<test::RecordingAudioRender>());
    MediaController& controller = *player.controller;
    controller.seekFrame(0.5);
    ASSERT_EQ(player.log->rows().size(), 1u);  // shown at once, while paused
    const int64_t video = controller.videoStream()->position();
    const int64_t audio = controller.audioStream()->position();
    EXPECT_NEAR(video / 1e9, 3.0, 0.5);
    // The picture is not behind the audio: aligned to within one picture.
    EXPECT_GE(video, audio - 40'000'000);
    EXPECT_GT(controller.queuedVideoPackets() + controller.queuedAudioPackets(), 0u);
    EXPECT_EQ(player.states.states(), (std::vector<int>{}));

    // Back to the start; past the end is the same as the end.
    controller.seekFrame(0.0);
    EXPECT_LT(controller.videoStream()->position(), 100'000'000);
    testing::internal::CaptureStderr();
    controller.seekFrame(1.0);
    const int64_t atEnd = controller.videoStream()->position();
    controller.seekFrame(0.0);
    controller.seekFrame(1.5);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(controller.videoStream()->position(), atEnd);
    // Playing on from there reaches the end.
    controller.play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
}

TEST(VideoControlTest, RedrawOnlyWhilePaused) {
    VideoPlayer player("audio_video.mkv", std::make_shared<test::RecordingAudioRender>());
    player.controller->seekFrame(0.3);
    const auto before = player.log->rows().size();
    player.controller->redraw();
    EXPECT_EQ(player.log->rows().size(), before + 1);
}

TEST(VideoControlTest, SwitchingTheAudioStreamReopensTheOutput) {
    auto audio = std::make_shared<test::RecordingAudioRender>();
    VideoPlayer player("two_audio.mkv", audio);
    MediaController& controller = *player.controller;
    controller.play();
    ASSERT_TRUE(audio->waitForOpening());
    controller.pause();
    const auto streams = controller.formatContext()->audioStreams();
    controller.setAudioStream(2);  // no such stream: nothing changes
    EXPECT_EQ(controller.audioStream(), streams[0]);
    controller.setAudioStream(1);
    EXPECT_EQ(controller.audioStream(), streams[1]);
    controller.play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    EXPECT_EQ(audio->openings().size(), 2u);
}

// Random play, pause and seek calls from one thread while the workers run: nothing deadlocks
// and every state report alternates as it should.
TEST(VideoControlTest, StormOfControlCalls) {
    VideoPlayer player("sync_clip.mkv", pacedNullAudio());
    MediaController& controller = *player.controller;
    std::mt19937 random(2026);
    for (int i = 0; i < 150; ++i) {
        switch (random() % 4) {
            case 0:
            case 1:
                controller.play();
                break;
            case 2:
                controller.pause();
                break;
            default:
                controller.seekFrame((random() % 100) / 100.0);
        }
        if (random() % 3 == 0) {
            std::this_thread::yield();
        }
    }
    controller.pause();
    const auto states = player.states.states();
    for (std::size_t i = 1; i < states.size(); ++i) {
        EXPECT_NE(states[i], states[i - 1]) << "state " << i << " reported twice";
    }
}

}  // namespace
}  // namespace lorvane
