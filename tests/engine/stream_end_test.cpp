// Sources whose sound and pictures end at different times: playback reaches the end either way,
// also when paused or moved after one of them has ended.
#include <gtest/gtest.h>

#include "played_clip.h"
#include "support/media_contents.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

using Player = test::RecordedPlayback;

struct Case {
    const char* name;
    double lastPicture;  // s
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class StreamEndTest : public testing::TestWithParam<Case> {};

// The stream that lasts longer plays on at its own pace after the other has ended: every picture
// the file holds is shown, the last one before the source reports its end, and the sound is
// heard whole, with no gap where the pictures stopped.
TEST_P(StreamEndTest, PlaysToTheEnd) {
    const auto file = test::readMediaContents(test::mediaPath(GetParam().name));
    Player player(GetParam().name);
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    EXPECT_NEAR(player.lastPicture() / 1e9, GetParam().lastPicture, 0.05);
    const auto rows = player.log->rows();
    ASSERT_GT(rows.size(), 10u);
    EXPECT_EQ(rows.size(), file.pictures.size());
    const double pictures = (rows.back().picture - rows.front().picture) / 1e9;
    const double steady = (rows.back().steady - rows.front().steady) / 1e9;
    EXPECT_GE(steady, pictures - 0.1);
    const auto sound = player.sound();
    EXPECT_NEAR(sound.seconds(), file.sound / 1e9, 0.03);
    EXPECT_LT(sound.longestGap(), 0.005);
}

INSTANTIATE_TEST_SUITE_P(SoundAndPicturesEndApart, StreamEndTest,
                         testing::Values(Case{"short_audio.mp4", 1.96},
                                         Case{"early_audio_end.mkv", 2.96},
                                         Case{"short_video.mkv", 0.96},
                                         Case{"audio_video.mkv", 2.96},
                                         Case{"pictures_end_early.mp4", 0.48},
                                         Case{"pictures_end_early_vorbis.mkv", 1.96},
                                         Case{"pictures_end_30s_early.mkv", 0.98},
                                         Case{"sound_ends_30s_early.mp4", 30.96},
                                         // the decoder holds pictures until the end
                                         Case{"b_pictures.mp4", 3.96}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST(StreamEndControlTest, PauseAndPlayAfterTheSoundEnded) {
    Player player("short_audio.mp4");
    player.controller->play();
    ASSERT_TRUE(player.pictureReached(1.0));
    player.controller->pause();
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    EXPECT_NEAR(player.lastPicture() / 1e9, 1.96, 0.05);
    EXPECT_EQ(player.states.states(), (std::vector<int>{0, 1, 0, 2}));
}

TEST(StreamEndControlTest, SeekAfterTheSoundEnded) {
    // Back into the part with sound, and forward into the part without.
    for (const double target : {0.1, 0.75}) {
        SCOPED_TRACE(target);
        Player player("short_audio.mp4");
        player.controller->play();
        ASSERT_TRUE(player.pictureReached(1.0));
        player.controller->pause();
        player.controller->seekFrame(target);
        player.controller->play();
        ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
        EXPECT_NEAR(player.lastPicture() / 1e9, 1.96, 0.05);
    }
}

// From a start position after the last picture that decodes, the sound plays to the end alone
// instead of waiting for a first picture that never comes.
TEST(StreamEndControlTest, NoPictureDecodesAfterTheStartPosition) {
    Player player("undecodable_tail.mkv");
    player.controller->seekFrame(0.75);
    player.controller->play();
    ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
    EXPECT_EQ(player.lastPicture(), -1);
}

// The pictures end 4 s before the sound. A pause there, or a move back into the pictures or
// further into the sound alone, and the source still plays to its end.
TEST(StreamEndControlTest, PauseAndSeekAfterThePicturesEnded) {
    // Negative: pause and play only.
    for (const double target : {-1.0, 0.1, 0.75}) {
        SCOPED_TRACE(target);
        Player player("pictures_end_early_vorbis.mkv");
        player.controller->play();
        ASSERT_TRUE(player.soundReached(3.0));
        player.controller->pause();
        if (target >= 0) {
            player.controller->seekFrame(target);
        }
        player.controller->play();
        ASSERT_TRUE(player.states.waitFor(MediaController::Finished));
        EXPECT_EQ(player.states.states(), (std::vector<int>{0, 1, 0, 2}));
        EXPECT_NEAR(player.lastPicture() / 1e9, 1.96, 0.05);
        EXPECT_NEAR(player.controller->audioPlayingNanoseconds() / 1e9, 6.0, 0.1);
    }
}

}  // namespace
}  // namespace lorvane
