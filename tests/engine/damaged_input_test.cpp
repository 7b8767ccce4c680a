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

}  // namespace
}  // namespace lorvane
