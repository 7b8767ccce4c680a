// Pauses in the middle of a clip lose nothing: the sound written around them has every block,
// and every picture is shown.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/media_controller.h"
#include "output/audio_graph.h"
#include "output/null_video_render.h"
#include "output/present_log.h"
#include "output/wav_audio_sink.h"
#include "support/eventually.h"
#include "support/media_contents.h"
#include "support/state_recorder.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

struct Played {
    std::set<int64_t> pictures;  // shown, by their time
    test::WavRecording sound;
};

// Plays the clip from its start into a WAV at a device's pace, with a pause and a play as soon as
// the sound heard reaches each of `pauses` (s).
Played play(const char* name, const std::vector<double>& pauses) {
    Played played;
    const auto wav = (test::scratchFolder("sound") / "out.wav").string();
    test::StateRecorder states;
    auto log = std::make_shared<PresentLog>(std::make_shared<NullVideoRender>());
    {
        auto controller = std::make_shared<MediaController>(
            test::mediaPath(name), nullptr, states.callback(), nullptr,
            std::make_shared<AudioGraph>(std::make_unique<WavAudioSink>(wav, true)), log, nullptr);
        EXPECT_TRUE(controller->load());
        auto* engine = controller.get();
        log->setClocks([engine] { return engine->presentedPictureNanoseconds(); },
                       [engine] { return engine->audioPlayingNanoseconds(); });
        controller->seekFrame(0);
        controller->play();
        for (const double second : pauses) {
            EXPECT_TRUE(test::eventually([&] {
                return controller->audioPlayingNanoseconds() >= second * 1e9;
            })) << second;
            controller->pause();
            controller->play();
        }
        EXPECT_TRUE(states.waitFor(MediaController::Finished));
        log->setClocks({}, {});
    }
    for (const auto& row : log->rows()) {
        played.pictures.insert(row.picture);
    }
    played.sound = test::readWav(wav);
    return played;
}

// From the first second on the reader waits on full queues, so each pause meets it, the
// pre-renders and the hand-overs in the middle of passing a packet, a picture or a block on.
TEST(PauseContinuityTest, PausesLoseNoSoundAndNoPicture) {
    const char* name = "subtitle_pause.mp4";
    const auto file = test::readMediaContents(test::mediaPath(name));
    const Played straight = play(name, {});
    const Played paused = play(name, {1.0, 1.7, 2.5, 3.2, 4.0, 4.6, 5.3});
    const std::set<int64_t> pictures(file.pictures.begin(), file.pictures.end());
    EXPECT_EQ(straight.pictures, pictures);
    EXPECT_EQ(paused.pictures, pictures);
    // Each start waits a moment for the first picture with silence: only the sound counts, and
    // a block of it is 21 ms.
    EXPECT_NEAR(straight.sound.soundingSeconds(), file.sound / 1e9, 0.015);
    EXPECT_NEAR(paused.sound.soundingSeconds(), straight.sound.soundingSeconds(), 0.002);
}

}  // namespace
}  // namespace lorvane
