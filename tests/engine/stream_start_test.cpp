// Sources whose sound and pictures start at different times, started as the player does: moved
// to the start, then played. What is presented and heard is compared with what the file holds.
#include <gtest/gtest.h>

#include "engine/media_controller.h"
#include "output/audio_graph.h"
#include "output/null_video_render.h"
#include "output/present_log.h"
#include "output/wav_audio_sink.h"
#include "support/media_contents.h"
#include "support/state_recorder.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

struct Played {
    test::MediaContents file;
    std::vector<PresentLog::Row> rows;
    test::WavRecording sound;
};

Played playFromTheStart(const char* name) {
    Played played;
    played.file = test::readMediaContents(test::mediaPath(name));
    const auto wav = (test::scratchFolder("sound") / "out.wav").string();
    test::StateRecorder states;
    auto log = std::make_shared<PresentLog>(std::make_shared<NullVideoRender>());
    {
        auto controller = std::make_shared<MediaController>(
            test::mediaPath(name), nullptr, states.callback(), nullptr,
            std::make_shared<AudioGraph>(std::make_unique<WavAudioSink>(wav, true)), log, nullptr);
        EXPECT_TRUE(controller->load()) << name;
        auto* engine = controller.get();
        log->setClocks([engine] { return engine->presentedPictureNanoseconds(); },
                       [engine] { return engine->audioPlayingNanoseconds(); });
        controller->seekFrame(0);
        controller->play();
        EXPECT_TRUE(states.waitFor(MediaController::Finished));
        log->setClocks({}, {});
    }
    played.rows = log->rows();
    played.sound = test::readWav(wav);
    return played;
}

// Sound that starts a second after the pictures: the pictures before it are shown at their own
// pace, from the first, while silence plays; then the sound follows whole.
TEST(StreamStartTest, PicturesBeforeALateSoundAreShown) {
    const auto played = playFromTheStart("late_sound.mp4");
    ASSERT_FALSE(played.rows.empty());
    EXPECT_EQ(played.rows.front().picture, played.file.pictures.front());
    EXPECT_EQ(played.rows.size(), played.file.pictures.size());
    // Those pictures took their time: the second before the sound is not skipped.
    const auto& rows = played.rows;
    const double pictures = (rows.back().picture - rows.front().picture) / 1e9;
    const double steady = (rows.back().steady - rows.front().steady) / 1e9;
    EXPECT_GE(steady, pictures - 0.1);
    EXPECT_NEAR(played.sound.leadingSilence(), 0.978, 0.05);
    EXPECT_NEAR(played.sound.seconds() - played.sound.leadingSilence(), played.file.sound / 1e9,
                0.03);
}

// Opus sound that starts 7 ms before the pictures is heard whole, from its first block.
TEST(StreamStartTest, SoundBeforeThePicturesIsHeardWhole) {
    const auto played = playFromTheStart("early_sound_opus.mkv");
    EXPECT_EQ(played.rows.size(), played.file.pictures.size());
    EXPECT_NEAR(played.sound.seconds(), played.file.sound / 1e9, 0.005);
    EXPECT_LT(played.sound.leadingSilence(), 0.005);
}

}  // namespace
}  // namespace lorvane
