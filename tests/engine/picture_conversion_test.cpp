// Pictures the engine converts to the outputs' YUV 4:2:0 before drawing, compared with FFmpeg's
// own conversion of the same picture.
#include <cmath>

#include <gtest/gtest.h>

#include "engine_pictures.h"
#include "support/picture_reference.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// Mean absolute difference of two planes of the same size.
double meanDifference(const uint8_t* a, const uint8_t* b, std::size_t count) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += std::abs(int(a[i]) - int(b[i]));
    }
    return sum / static_cast<double>(count);
}

TEST(VideoConversionTest, EveryFormatAndWidthDrawsAsFFmpegConvertsIt) {
    for (const char* format : {"yuv422p", "yuv444p", "yuv420p10le", "gray", "gbrp"}) {
        // Beyond 640 the widths add 4, 8, 16, 32, 80 and 96, so the row length leaves different
        // remainders against power-of-two alignments. 853 is the odd one, where chroma can't be an
        // exact half.
        for (const int width : {640, 644, 648, 656, 672, 720, 736, 853}) {
            const std::string name =
                std::string("converted_") + format + "_" + std::to_string(width) + ".mkv";
            SCOPED_TRACE(name);
            auto render = std::make_shared<test::KeptPictureRender>();
            ASSERT_TRUE(test::playPictures(name, render, [&] { return render->kept(); }));
            const int w = render->width(), h = render->height();
            const auto reference = test::ffmpegPicture(test::mediaPath(name), "", "yuv420p");
            const auto drawn = render->yuv420();
            // The comparisons below read both buffers through raw pointers at the same offsets, so
            // a size mismatch has to end the test here.
            ASSERT_EQ(drawn.size(), reference.size()) << w << "x" << h;
            const std::size_t luma = static_cast<std::size_t>(w) * h;
            // Halves round up: a width of 853 gives (853 + 1) / 2 = 427 chroma samples a row. The
            // planes lie back to back, blue difference at luma and red difference at luma +
            // chroma.
            const std::size_t chroma = static_cast<std::size_t>((w + 1) / 2) * ((h + 1) / 2);
            // The limit is on the mean: a plane off by one step everywhere passes, one off by two
            // fails.
            EXPECT_LT(meanDifference(drawn.data(), reference.data(), luma), 1.5) << "luma";
            EXPECT_LT(meanDifference(drawn.data() + luma, reference.data() + luma, chroma), 1.5)
                << "blue difference";
            EXPECT_LT(meanDifference(drawn.data() + luma + chroma, reference.data() + luma + chroma,
                                     chroma),
                      1.5)
                << "red difference";
        }
    }
}

}  // namespace
}  // namespace lorvane
