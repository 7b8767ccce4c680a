// The video output's GL path, rendered for real on Mesa without a display and read back.
#include <cmath>

#include <gtest/gtest.h>

#include "output/gl_video_render.h"
#include "output/headless_gl_target.h"
#include "output/video_geometry.h"

namespace lorvane {
namespace {

struct Rgb {
    int r, g, b;
};

// A solid picture of one YUV colour, with `stride` - `width` bytes of `padding` at each row end.
struct SolidPicture {
    // Colour planes have half the width, height and stride of the luma plane. With 700 wide and a
    // stride of 704, a luma row ends in 4 bytes of padding and a colour row of 352 bytes in 2.
    SolidPicture(uint32_t width, uint32_t height, uint32_t stride, uint8_t y, uint8_t u, uint8_t v,
                 uint8_t padding = 0)
        : width(width),
          height(height),
          stride(stride),
          luma(std::size_t{stride} * height, padding),
          blue(std::size_t{stride / 2} * (height / 2), padding),
          red(std::size_t{stride / 2} * (height / 2), padding) {
        for (uint32_t row = 0; row < height; ++row) {
            std::fill_n(luma.begin() + row * stride, width, y);
        }
        for (uint32_t row = 0; row < height / 2; ++row) {
            std::fill_n(blue.begin() + row * (stride / 2), width / 2, u);
            std::fill_n(red.begin() + row * (stride / 2), width / 2, v);
        }
    }
    // The tests often call this on a temporary, which is gone before they paint, so they rely on
    // the render no longer needing these planes once present has returned.
    void drawInto(GLVideoRender& render) const {
        render.draw(luma.data(), blue.data(), red.data(), width, height, stride);
        render.present();
    }
    uint32_t width, height, stride;
    std::vector<uint8_t> luma, blue, red;
};

// The reference for the shader: luma uses the full 0 to 255 range, and 0.5 is taken off both
// colour values. For 81, 90, 240 red comes to 1.02 and is clamped to 255, while green and blue
// come to 4 and 5.
Rgb expectedColour(uint8_t y, uint8_t u, uint8_t v) {
    const double fy = y / 255.0, fu = u / 255.0 - 0.5, fv = v / 255.0 - 0.5;
    const auto channel = [](double value) {
        return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    return {channel(fy + 1.5958 * fv), channel(fy - 0.39173 * fu - 0.81290 * fv),
            channel(fy + 2.017 * fu)};
}

class GLVideoTest : public testing::Test {
  protected:
    // Creating the target can throw. FAIL in SetUp makes GoogleTest skip the test body, so the
    // tests may use target_ without checking it for null.
    void SetUp() override {
        try {
            target_ = std::make_unique<HeadlessGLTarget>(480, 320);
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }
    // Four bytes per pixel, rows without padding: in the 480 wide target, pixel (240, 160) starts
    // at byte (160 * 480 + 240) * 4 = 308160. Each call reads the whole picture back.
    Rgb pixel(int x, int y) {
        const auto pixels = target_->readPixels();
        const std::size_t at = (static_cast<std::size_t>(y) * target_->width() + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }
    // Declared before render_ and so destroyed after it: the target still exists while the render
    // is torn down.
    std::unique_ptr<HeadlessGLTarget> target_;
    GLVideoRender render_{480, 320};
};

// Both arguments are evaluated once, into locals, so a call to pixel reads back only once. The
// do/while makes the macro a single statement, and the tolerance of 3 levels allows for rounding
// on the way through GL.
#define EXPECT_COLOUR_NEAR(actual, expected)    \
    do {                                        \
        const Rgb a = (actual), e = (expected); \
        EXPECT_NEAR(a.r, e.r, 3) << "red";      \
        EXPECT_NEAR(a.g, e.g, 3) << "green";    \
        EXPECT_NEAR(a.b, e.b, 3) << "blue";     \
    } while (false)

TEST_F(GLVideoTest, ConvertsColoursByTheMatrix) {
    struct Case {
        uint8_t y, u, v;
    };
    for (const Case& c :
         {Case{128, 128, 128}, Case{200, 128, 128}, Case{128, 128, 180}, Case{100, 180, 128},
          Case{81, 90, 240}, Case{145, 54, 34}, Case{0, 128, 128}, Case{255, 128, 128}}) {
        // The picture has the size of the view, so its middle pixel is neither a bar nor cropped.
        SolidPicture(480, 320, 480, c.y, c.u, c.v).drawInto(render_);
        ASSERT_TRUE(target_->paint(render_));
        SCOPED_TRACE(testing::Message()
                     << "YUV " << int(c.y) << "," << int(c.u) << "," << int(c.v));
        EXPECT_COLOUR_NEAR(pixel(240, 160), expectedColour(c.y, c.u, c.v));
    }
}

TEST_F(GLVideoTest, FitLeavesBarsAndFillCrops) {
    // 1920 x 1080 on 480 x 320: fit gives y = 0.844, bars of 25 pixels top and bottom.
    SolidPicture picture(1920, 1080, 1920, 200, 128, 128);
    picture.drawInto(render_);
    ASSERT_TRUE(target_->paint(render_));
    const Rgb grey = expectedColour(200, 128, 128);
    const Rgb black = {0, 0, 0};
    // The picture covers rows 25 to 294, so rows 10 and 310 lie in the bars and row 30 just inside
    // the picture.
    EXPECT_COLOUR_NEAR(pixel(240, 10), black);
    EXPECT_COLOUR_NEAR(pixel(240, 310), black);
    EXPECT_COLOUR_NEAR(pixel(240, 30), grey);
    EXPECT_COLOUR_NEAR(pixel(2, 160), grey);  // no bars at the sides

    render_.setFill(true);
    // No planes are passed, so the grey expected below can only come from the picture drawn
    // earlier.
    render_.draw(nullptr, nullptr, nullptr, 0, 0, 0);  // redraw with the new geometry
    render_.present();
    ASSERT_TRUE(target_->paint(render_));
    // Filling scales the picture to about 569 x 320 and crops the sides. Rows 2 and 317, which
    // were in the bars before, now show the picture.
    EXPECT_COLOUR_NEAR(pixel(240, 2), grey);
    EXPECT_COLOUR_NEAR(pixel(240, 317), grey);
}

TEST_F(GLVideoTest, StridePaddingNeverShows) {
    // 700 wide with rows of 704 bytes; the 4 padding bytes are white, the picture dark.
    GLVideoRender render(700, 320);
    SolidPicture(700, 320, 704, 40, 128, 128, 255).drawInto(render);
    HeadlessGLTarget target(700, 320);
    ASSERT_TRUE(target.paint(render));
    const auto pixels = target.readPixels();
    const Rgb dark = expectedColour(40, 128, 128);
    // The last two columns are the ones at risk. If the texture were stretched over all 704 bytes,
    // column 699 would sample near byte 703, which is white padding.
    for (const int x : {0, 350, 698, 699}) {
        const std::size_t at = (160u * 700 + x) * 4;
        EXPECT_NEAR(pixels[at], dark.r, 3) << "column " << x;
        EXPECT_NEAR(pixels[at + 1], dark.g, 3) << "column " << x;
    }
}

TEST_F(GLVideoTest, NothingIsPaintedBeforeAPresent) {
    EXPECT_FALSE(target_->paint(render_));
}

// The dark picture is drawn and presented while the output is inactive, so it must be dropped, and
// the lighter one from before is what paint shows after reactivation.
TEST_F(GLVideoTest, InactiveOutputIgnoresPictures) {
    SolidPicture(480, 320, 480, 200, 128, 128).drawInto(render_);
    render_.setActive(false);
    SolidPicture(480, 320, 480, 30, 128, 128).drawInto(render_);
    render_.setActive(true);
    ASSERT_TRUE(target_->paint(render_));
    EXPECT_COLOUR_NEAR(pixel(240, 160), expectedColour(200, 128, 128));
}

// Positions and texture coordinates hold two floats per vertex, in the order bottom left, bottom
// right, top left, top right. Index 6 and 7 are therefore x and y of the top right corner, where 1
// is the edge of the view: below 1 leaves bars, above 1 crops.
TEST(VideoGeometryTest, FitFillAndStride) {
    struct Case {
        uint32_t width, height, stride, viewWidth, viewHeight;
        bool fill;
        float x, y, s;
    };
    for (const Case& c : {
             // At the full width of 480 a 16:9 picture is 270 high, and 270 / 320 = 0.84375.
             // Filling takes the full height instead, which makes it 568.9 wide, and 568.9 / 480 =
             // 1.185.
             Case{1920, 1080, 1920, 480, 320, false, 1.0f, 0.84375f, 1.0f},
             Case{1920, 1080, 1920, 480, 320, true, 1.1851852f, 1.0f, 1.0f},
             // 1440 x 1080 is anamorphic 16:9, not 4:3.
             Case{1440, 1080, 1440, 480, 320, false, 1.0f, 0.84375f, 1.0f},
             Case{700, 400, 704, 700, 400, false, 1.0f, 1.0f, 700.0f / 704},
             // Portrait picture on a landscape view: bars left and right.
             Case{480, 640, 480, 640, 480, false, 0.5625f, 1.0f, 1.0f},
             Case{480, 640, 480, 640, 480, true, 1.0f, 1.7777778f, 1.0f},
         }) {
        const auto g =
            VideoGeometry::compute(c.width, c.height, c.stride, c.viewWidth, c.viewHeight, c.fill);
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << (c.fill ? " fill" : " fit"));
        EXPECT_NEAR(g.positions[6], c.x, 1e-5);
        EXPECT_NEAR(g.positions[7], c.y, 1e-5);
        EXPECT_EQ(g.positions[0], -g.positions[6]);
        // The right edge of the picture within the stored row: 700 / 704 stops short of the
        // padding, and 1 means that there is none.
        EXPECT_NEAR(g.textureCoordinates[2], c.s, 1e-6);
        EXPECT_EQ(g.textureCoordinates[3], 1.0f);  // first row at the top
        EXPECT_EQ(g.textureCoordinates[5], 0.0f);
    }
}

// A shape is the rotation in degrees, then the sample aspect as width and height. 720 x 576 with
// 64:45 samples is shown as 1024 x 576, which in a view 640 wide is 360 high, and 360 / 480 =
// 0.75.
TEST(VideoGeometryTest, FitAndFillFollowTheTurnedAndWidenedSize) {
    struct Case {
        uint32_t width, height;
        PictureShape shape;
        bool fill;
        float x, y;
    };
    // The order of widening and turning matters in the last case. Turning first would widen 576 x
    // 720 to 819.2 x 720 and give x = 0.853 instead of 0.421875.
    for (const Case& c : {
             // A 1280 x 720 phone clip turned a quarter is 720 x 1280 on a 640 x 480 view.
             Case{1280, 720, {90, 1, 1}, false, 0.421875f, 1.0f},
             Case{1280, 720, {270, 1, 1}, true, 1.0f, 2.3703704f},
             Case{1280, 720, {180, 1, 1}, false, 1.0f, 0.75f},
             // PAL 16:9 and 4:3 samples; 1440 x 1080 with its own 4:3 samples stays 16:9.
             Case{720, 576, {0, 64, 45}, false, 1.0f, 0.75f},
             Case{720, 576, {0, 16, 15}, false, 1.0f, 1.0f},
             Case{1440, 1080, {0, 4, 3}, false, 1.0f, 0.75f},
             // Turned after widening: 1024 x 576 on its side is 576 x 1024.
             Case{720, 576, {90, 64, 45}, false, 0.421875f, 1.0f},
         }) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " turned "
                                        << c.shape.rotation << (c.fill ? " fill" : " fit"));
        const auto g =
            VideoGeometry::compute(c.width, c.height, c.width, 640, 480, c.fill, c.shape);
        EXPECT_NEAR(g.positions[6], c.x, 1e-5);
        EXPECT_NEAR(g.positions[7], c.y, 1e-5);
    }
}

TEST(VideoGeometryTest, AQuarterTurnMovesEachCornerOn) {
    // Which picture corner the top-left vertex shows (texture coordinates, top row at 0).
    struct Case {
        int rotation;
        float s, t;
    };
    // At 90 the top left of the view shows the picture's bottom left corner, which is a quarter
    // turn clockwise; 180 shows the bottom right and 270 the top right.
    for (const Case& c : {Case{0, 0, 0}, Case{90, 0, 1}, Case{180, 1, 1}, Case{270, 1, 0}}) {
        SCOPED_TRACE(c.rotation);
        // The stride equals the width, so no padding shortens the texture and its corners are
        // exactly 0 and 1.
        const auto g = VideoGeometry::compute(640, 360, 640, 640, 640, false, {c.rotation, 1, 1});
        EXPECT_EQ(g.textureCoordinates[4], c.s);
        EXPECT_EQ(g.textureCoordinates[5], c.t);
    }
}

}  // namespace
}  // namespace lorvane
