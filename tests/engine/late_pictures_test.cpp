// An output that cannot keep pace with the pictures: late pictures are dropped and the sound
// plays on without a gap.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/media_controller.h"
#include "engine/video_render.h"
#include "output/audio_graph.h"
#include "output/wav_audio_sink.h"
#include "support/state_recorder.h"
#include "support/test_media.h"
#include "support/wav_recording.h"

namespace lorvane {
namespace {

// An output that costs 60 ms a picture (they are 40 ms apart), as the upload of big pictures to
// a slow GPU does: the cost itself, not a wait for anything.
class SlowVideoRender : public VideoRender {
  public:
    void draw(const uint8_t* luma, const uint8_t*, const uint8_t*, uint32_t, uint32_t,
              uint32_t) override {
        if (luma) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    }
    void present() override { ++presents; }

    std::atomic<int> presents = 0;
};

TEST(LatePicturesTest, ASlowOutputDropsPicturesRatherThanStallTheSound) {
    const auto wav = test::scratchFolder("late-pictures") / "out.wav";
    auto video = std::make_shared<SlowVideoRender>();
    test::StateRecorder states;
    {
        auto controller = std::make_shared<MediaController>(
            test::mediaPath("sync_clip.mkv"), nullptr, states.callback(), nullptr,
            std::make_shared<AudioGraph>(std::make_unique<WavAudioSink>(wav.string(), true)), video,
            nullptr);
        ASSERT_TRUE(controller->load());
        controller->play();
        ASSERT_TRUE(states.waitFor(MediaController::Finished));
    }
    const auto sound = test::readWav(wav.string());
    EXPECT_NEAR(sound.seconds(), 6.0, 0.2);
    EXPECT_LT(sound.longestGap(), 0.1);
    // 150 pictures: enough dropped to keep pace, one in two or more shown.
    EXPECT_LT(video->presents, 135);
    EXPECT_GT(video->presents, 60);
}

}  // namespace
}  // namespace lorvane
