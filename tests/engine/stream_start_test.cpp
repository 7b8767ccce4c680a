// Sources whose sound and pictures start at different times, started as the player does: moved
// to the start, then played. What is presented and heard is compared with what the file holds.
#include <gtest/gtest.h>

#include "played_clip.h"
#include "support/media_contents.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

struct Played : test::PlayedClip {
    test::MediaContents file;
};

Played playFromTheStart(const char* name) {
    Played played;
    played.file = test::readMediaContents(test::mediaPath(name));
    static_cast<test::PlayedClip&>(played) = test::playClip(name);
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
