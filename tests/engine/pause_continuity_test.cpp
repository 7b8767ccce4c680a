// Pauses in the middle of a clip lose nothing: the sound written around them has every block,
// and every picture is shown.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "played_clip.h"
#include "support/eventually.h"
#include "support/media_contents.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

struct Played {
    std::set<int64_t> pictures;  // shown, by their time
    test::WavRecording sound;
};

// Plays the clip from its start, with a pause and a play as soon as the sound heard reaches each
// of `pauses` (s).
Played play(const char* name, const std::vector<double>& pauses) {
    auto clip = test::playClip(name, [&](MediaController& controller) {
        for (const double second : pauses) {
            EXPECT_TRUE(test::eventually([&] {
                return controller.audioPlayingNanoseconds() >= second * 1e9;
            })) << second;
            controller.pause();
            controller.play();
        }
    });
    Played played;
    for (const auto& row : clip.rows) {
        played.pictures.insert(row.picture);
    }
    played.sound = std::move(clip.sound);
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
