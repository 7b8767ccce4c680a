// The subtitle label drawn into an image on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include "support/qt_arguments.h"

#include "subtitles/subtitle_label.h"

namespace lorvane {
namespace {

// Each channel may differ by less than 40, so slightly blended pixels still count: (220, 230, 30)
// passes for the yellow fill, while the green background matches neither fill nor border.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

TEST(SubtitleLabelTest, OutlinedTextSitsAtTheBottomCentre) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    test::QtArguments arguments;
    QApplication application(arguments.argc, arguments.argv);

    SubtitleLabel label;
    const QColor fill(255, 255, 0), border(0, 0, 255), background(0, 128, 0);
    label.setTextColor(fill);
    label.setBorderColor(border);
    QFont font("Open Sans");
    font.setWeight(QFont::DemiBold);
    font.setPointSize(24);
    label.setTextFont(font);
    // The text ends in a newline, yet the bottom check below leaves room for at most 18 empty rows
    // under it.
    label.setText("Two lines\nof subtitle text\n");

    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(background);
    {
        // The scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        label.draw(painter, image.rect());
    }
    // The bounds start inside out, so the first drawn pixel sets all four.
    int top = image.height(), bottom = 0, left = image.width(), right = 0;
    int fillPixels = 0, borderPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel == background) {
                continue;
            }
            top = std::min(top, y), bottom = std::max(bottom, y);
            left = std::min(left, x), right = std::max(right, x);
            // Blended pixels near neither colour still widen the bounds above.
            fillPixels += near(pixel, fill);
            borderPixels += near(pixel, border);
        }
    }
    ASSERT_GT(fillPixels, 500);
    ASSERT_GT(borderPixels, 500);
    // At the bottom, growing upwards: two lines take less than half the height.
    EXPECT_GT(bottom, image.height() - 20);
    EXPECT_GT(top, image.height() / 2);
    // Centred.
    EXPECT_NEAR((left + right) / 2.0, image.width() / 2.0, 6);
    // The outline surrounds the fill: directly above the topmost fill pixel of a column lies
    // outline, not background.
    int surrounded = 0, columns = 0;
    for (int x = left; x <= right; ++x) {
        for (int y = top; y <= bottom; ++y) {
            if (near(image.pixelColor(x, y), fill)) {
                ++columns;
                // The scan runs downwards, so this is the column's topmost fill pixel; columns
                // without fill are not counted.
                surrounded += near(image.pixelColor(x, y - 1), border) ||
                              near(image.pixelColor(x, y - 2), border) ||
                              image.pixelColor(x, y - 1) != background;
                break;
            }
        }
    }
    // With 300 such columns, more than 270 must pass.
    EXPECT_GT(surrounded, columns * 9 / 10);
}

}  // namespace
}  // namespace lorvane
