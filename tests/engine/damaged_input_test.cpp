// Damaged input ends playback instead of spinning: what decodes is played, the failure is
// written once, and the source reports its end.
#include <string>

#include <gtest/gtest.h>

#include "played_clip.h"

namespace lorvane {
namespace {

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A fragmented MP4 whose first fragment claims one sample more than it holds: the demuxer fails
// every read after it with the same error.
TEST(DamagedInputTest, ARepeatedReadFailureEndsTheSourceWithOneLine) {
    testing::internal::CaptureStderr();
    const auto played = test::playClip("bad_trun.mp4");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(errors, "read packet failed"), 1) << errors;
    EXPECT_LT(errors.size(), 2000u);
}

// HLS, whose segments each restart the demuxer's view of the streams: every picture is shown
// once and the sound is as long as the stream.
TEST(OddInputTest, HlsPlaysItsPicturesAndSoundOnce) {
    const auto played = test::playClip("hls/done.m3u8");
    EXPECT_NEAR(static_cast<double>(played.rows.size()), 200.0, 5.0);
    EXPECT_NEAR(played.sound.seconds(), 8.0, 0.2);
}

}  // namespace
}  // namespace lorvane
