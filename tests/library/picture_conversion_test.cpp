// Pictures of odd sizes through the converter: cover files, thumbnails and PNG data. The
// converter's vector code writes past short rows, which corrupts the heap unless every output
// buffer has FFmpeg's padding; these sizes make it happen in a release build.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "library/media_analysis.h"
#include "library/png_codec.h"
#include "library/thumbnail.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

struct Size {
    int width;
    int height;
};

// 199 x 101 is odd both ways, 1 x 1 is smaller than any vector step, 4000 x 3 is extremely flat,
// and 200 x 100 is the even one for comparison.
const Size kOddSizes[] = {{199, 101}, {1, 1}, {4000, 3}, {200, 100}};

// Serves both as trace text and as part of the test file names, such as picture_199x101.jpg, so a
// new size needs matching .jpg and .png files.
std::string sizeName(const Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

bool isRed(const uint8_t* pixel) {
    return pixel[0] > 200 && pixel[1] < 50 && pixel[2] < 50 && pixel[3] == 255;
}

TEST(PictureConversionTest, PictureFilesOfOddSizesLoadWhole) {
    for (const auto& size : kOddSizes) {
        SCOPED_TRACE(sizeName(size));
        for (const char* extension : {".jpg", ".png"}) {
            const auto image =
                loadImageFile(test::mediaPath("picture_" + sizeName(size) + extension));
            ASSERT_TRUE(image) << extension;
            EXPECT_EQ(image->width, size.width);
            EXPECT_EQ(image->height, size.height);
            // Rows must be packed without gaps, and no padding may be left in the size: 199 * 101
            // * 4 = 80396 bytes.
            ASSERT_EQ(image->rgba.size(), static_cast<std::size_t>(size.width) * size.height * 4);
        }
        const auto red = loadImageFile(test::mediaPath("picture_" + sizeName(size) + ".jpg"));
        // First byte of the last pixel. Checking both ends catches a picture whose final rows were
        // not filled.
        const std::size_t last = red->rgba.size() - 4;
        EXPECT_TRUE(isRed(red->rgba.data()));
        EXPECT_TRUE(isRed(red->rgba.data() + last));
    }
}

// Detailed pictures load whole in every usual layout; the middle pixel of testsrc2's 600 x 600
// picture is not black.
TEST(PictureConversionTest, PhotoLikePicturesLoad) {
    for (const char* name : {"photo_cover_420.jpg", "photo_cover_444.jpg", "photo_cover.png"}) {
        SCOPED_TRACE(name);
        const auto image = loadImageFile(test::mediaPath(name));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 600);
        EXPECT_EQ(image->height, 600);
        ASSERT_EQ(image->rgba.size(), 600u * 600u * 4u);
        // Row 300, column 300: (300 * 600 + 300) * 4 = 721200 bytes in.
        const uint8_t* middle = image->rgba.data() + (300u * 600u + 300u) * 4u;
        EXPECT_GT(middle[0] + middle[1] + middle[2], 60);
    }
}

TEST(PictureConversionTest, ThumbnailsOfOddSizesAreCentredOnBlack) {
    for (const auto& size : kOddSizes) {
        SCOPED_TRACE(sizeName(size));
        // Starts as zeros, so setting red and alpha below is enough for opaque red.
        std::vector<uint8_t> rgba(static_cast<std::size_t>(size.width) * size.height * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = 255;
            rgba[i + 3] = 255;
        }
        for (const Size& target : {Size{160, 90}, Size{161, 91}, Size{1, 1}}) {
            const Image thumbnail =
                makeThumbnail(rgba.data(), size.width, size.height, target.width, target.height);
            ASSERT_EQ(thumbnail.rgba.size(),
                      static_cast<std::size_t>(target.width) * target.height * 4);
            // A flat picture may cover only one row: look down the middle column.
            bool red = false;
            // 4000 x 3 fitted to a width of 160 would be 0.12 rows high, yet at least one row must
            // be drawn. Its exact place is left open.
            for (int y = 0; y < target.height; ++y) {
                const std::size_t at =
                    (static_cast<std::size_t>(y) * target.width + target.width / 2) * 4;
                red = red || isRed(thumbnail.rgba.data() + at);
            }
            EXPECT_TRUE(red) << sizeName(target);
            // The corner may belong to a bar, and bars must be opaque too.
            EXPECT_EQ(thumbnail.rgba[3], 255);
        }
    }
}

TEST(PictureConversionTest, PngDataOfOddSizesRoundTrips) {
    for (const auto& size : kOddSizes) {
        SCOPED_TRACE(sizeName(size));
        Image image;
        image.width = size.width;
        image.height = size.height;
        image.rgba.resize(static_cast<std::size_t>(size.width) * size.height * 4);
        for (std::size_t i = 0; i < image.rgba.size(); ++i) {
            // Gives neighbouring pixels different colours, wrapping at 256: 0, 7, 14, 255, then
            // 28, 35, 42, 255. Swapped channels or shifted rows would therefore show in the exact
            // comparison, which PNG permits because it is lossless.
            image.rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : i * 7);
        }
        const auto decoded = decodePng(encodePng(image));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, size.width);
        EXPECT_EQ(decoded->height, size.height);
        EXPECT_EQ(decoded->rgba, image.rgba);
    }
}

TEST(PictureConversionTest, ASongWithAnOddCoverBesideIt) {
    const fs::path folder = test::scratchFolder("ogg");
    fs::copy_file(test::mediaPath("song.ogg"), folder / "song.ogg");
    fs::copy_file(test::mediaPath("picture_200x100.jpg"), folder / "Cover.jpg");
    MediaFile song;
    song.filename = (folder / "song.ogg").string();
    analyzeMediaFile(song.filename, song);
    EXPECT_EQ(song.mediaType, MediaTypeAudio);
    ASSERT_TRUE(song.previewImage);
    // 200 x 100 scales by 0.8 to 160 x 80, leaving bars 5 rows high, so the middle pixel (80, 45)
    // lies on the cover. The offset relies on a 160 wide preview.
    EXPECT_TRUE(isRed(song.previewImage->rgba.data() + (45 * 160 + 80) * 4));
}

}  // namespace
}  // namespace lorvane
