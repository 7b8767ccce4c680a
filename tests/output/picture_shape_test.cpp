// Rotated phone clips and anamorphic pictures played by the engine into the GL output, rendered
// on Mesa without a display and compared by region with FFmpeg's own decode of the same picture.
#include <gtest/gtest.h>

#include "../engine/engine_pictures.h"
#include "output/gl_video_render.h"
#include "output/headless_gl_target.h"
#include "support/picture_reference.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// The output's picture of `name` in a view of the given size, once something was painted.
std::vector<uint8_t> shownPicture(const std::string& name, int width, int height) {
    auto render = std::make_shared<GLVideoRender>(width, height);
    HeadlessGLTarget target(width, height);
    EXPECT_TRUE(test::playPictures(name, render, [&] { return target.paint(*render); })) << name;
    return target.readPixels();
}

// The longest run of white samples along a row or a column through the picture's middle.
int whiteRun(const std::vector<uint8_t>& rgba, int width, int height, bool across) {
    int longest = 0, run = 0;
    const int count = across ? width : height;
    for (int i = 0; i < count; ++i) {
        const int x = across ? i : width / 2, y = across ? height / 2 : i;
        const uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        run = pixel[0] > 230 && pixel[1] > 230 && pixel[2] > 230 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(PictureShapeTest, PicturesShowAsFFmpegShowsThem) {
    // Each view has the shape FFmpeg gives the picture, so that it fills the view exactly: a
    // turn or a sample aspect ignored shows as bars and pictures in the wrong places.
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {
             Case{"phone_upright.mp4", 320, 180},
             Case{"phone_rotated_90.mp4", 180, 320},
             Case{"phone_rotated_90.mov", 180, 320},
             Case{"phone_rotated_180.mp4", 320, 180},
             Case{"phone_rotated_180.mov", 320, 180},
             Case{"phone_rotated_270.mp4", 180, 320},
             Case{"phone_rotated_270.mov", 180, 320},
             Case{"anamorphic_64_45.mkv", 512, 288},
             Case{"anamorphic_64_45.mp4", 512, 288},
             Case{"anamorphic_16_15.mkv", 384, 288},
             Case{"anamorphic_16_15.mp4", 384, 288},
         }) {
        SCOPED_TRACE(c.name);
        const auto shown = shownPicture(c.name, c.width, c.height);
        const auto reference = test::ffmpegPicture(
            test::mediaPath(c.name),
            "scale=" + std::to_string(c.width) + ":" + std::to_string(c.height), "yuv420p");
        const auto expected = test::outputRgba(reference, c.width, c.height);
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_LT(test::largestRegionDifference(shown, expected, c.width, c.height, 8, 8), 12.0);
    }
}

TEST(PictureShapeTest, AnamorphicBoxesShowSquareInAnyView) {
    // The box is 200 lines tall and as wide on screen; in a 16:9 view and a square one.
    for (const char* name : {"anamorphic_64_45.mkv", "anamorphic_16_15.mp4"}) {
        for (const auto& [width, height] : {std::pair{640, 360}, std::pair{400, 400}}) {
            SCOPED_TRACE(testing::Message() << name << " in " << width << "x" << height);
            const auto shown = shownPicture(name, width, height);
            const int across = whiteRun(shown, width, height, true);
            const int down = whiteRun(shown, width, height, false);
            EXPECT_GT(down, 40);
            EXPECT_NEAR(across, down, 3);
        }
    }
}

}  // namespace
}  // namespace lorvane
