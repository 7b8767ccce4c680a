// Preview pictures as the window shows the movie: upright and with square pixels, compared by
// region with FFmpeg's own decode of the same picture fitted the same way.
#include "player/preview_capture.h"

#include <gtest/gtest.h>

#include "support/picture_reference.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

TEST(PreviewCaptureTest, PreviewsAreUprightAndUnsqueezed) {
    // FFmpeg turns the picture itself; its samples are widened to square, then fitted on black.
    const std::string fit =
        "scale=iw*sar:ih,setsar=1,scale=160:90:force_original_aspect_ratio=decrease,"
        "pad=160:90:(ow-iw)/2:(oh-ih)/2";
    for (const char* name :
         {"phone_upright.mp4", "phone_rotated_90.mp4", "phone_rotated_180.mp4",
          "phone_rotated_270.mov", "anamorphic_64_45.mkv", "anamorphic_16_15.mp4"}) {
        SCOPED_TRACE(name);
        const auto preview = capturePreview(test::mediaPath(name), 0, 0);
        ASSERT_TRUE(preview);
        ASSERT_EQ(preview->width, 160);
        ASSERT_EQ(preview->height, 90);
        const auto reference = test::ffmpegPicture(test::mediaPath(name), fit, "rgba");
        ASSERT_EQ(reference.size(), preview->rgba.size());
        EXPECT_LT(test::largestRegionDifference(preview->rgba, reference, 160, 90, 8, 6), 16.0);
    }
}

}  // namespace
}  // namespace lorvane
