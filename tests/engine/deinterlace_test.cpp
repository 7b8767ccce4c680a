// Interlaced broadcasts shown whole: how much neighbouring rows of the drawn pictures differ,
// against FFmpeg's decode of the same scene made progressive.
#include <gtest/gtest.h>

#include "engine_pictures.h"
#include "support/picture_reference.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// The scene's own row difference: its progressive twin as FFmpeg decodes it.
double progressiveRowDifference() {
    const auto luma =
        test::ffmpegPicture(test::mediaPath("progressive_576p25.mkv"), "", "gray", 10);
    EXPECT_EQ(luma.size(), 720u * 576);
    return test::rowDifference(luma.data(), 720, 576, 720);
}

// The row difference of the tenth picture the engine draws of `name`.
double drawnRowDifference(const std::string& name, Deinterlacing mode) {
    auto render = std::make_shared<test::KeptPictureRender>(10);
    EXPECT_TRUE(test::playPictures(
        name, render, [&] { return render->kept(); }, mode))
        << name;
    const auto planes = render->yuv420();
    const int width = render->width(), height = render->height();
    return planes.empty() ? -1 : test::rowDifference(planes.data(), width, height, width);
}

TEST(DeinterlaceTest, InterlacedPicturesCombNoMoreThanAProgressiveSource) {
    const double progressive = progressiveRowDifference();
    struct Case {
        const char* name;
        Deinterlacing mode;
        bool whole;  // the drawn pictures are whole, not woven
    };
    for (const Case& c : {
             Case{"interlaced_1080i25.ts", Deinterlacing::Automatic, true},
             Case{"interlaced_576i25.mpg", Deinterlacing::Automatic, true},
             Case{"interlaced_576i25.mp4", Deinterlacing::Automatic, true},
             Case{"interlaced_576i25.mpg", Deinterlacing::Always, true},
             Case{"interlaced_576i25.mpg", Deinterlacing::Never, false},
             Case{"interlaced_1080i25.ts", Deinterlacing::Never, false},
         }) {
        SCOPED_TRACE(testing::Message() << c.name << " mode " << static_cast<int>(c.mode));
        const double drawn = drawnRowDifference(c.name, c.mode);
        ASSERT_GE(drawn, 0);
        if (c.whole) {
            EXPECT_LT(drawn, progressive + 1.0) << "progressive " << progressive;
        } else {
            EXPECT_GT(drawn, progressive + 20.0) << "progressive " << progressive;
        }
    }
}

TEST(DeinterlaceTest, AProgressiveSourceIsLeftAsItIs) {
    // Always deinterlacing a whole picture only softens it; automatic leaves it untouched.
    const double progressive = progressiveRowDifference();
    EXPECT_NEAR(drawnRowDifference("progressive_576p25.mkv", Deinterlacing::Automatic), progressive,
                0.5);
    EXPECT_LT(drawnRowDifference("progressive_576p25.mkv", Deinterlacing::Always),
              progressive + 1.0);
}

}  // namespace
}  // namespace lorvane
