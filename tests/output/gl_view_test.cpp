// The video window surface in a real X server (run under xvfb-run): a presented picture appears
// in the widget's framebuffer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include "support/qt_arguments.h"

#include "output/gl_video_render.h"
#include "output/gl_view.h"
#include "support/eventually.h"

namespace lorvane {
namespace {

// Hands the view one plain red 320x240 picture.
void presentRedPicture(GLVideoRender& render) {
    const uint32_t width = 320, height = 240;
    std::vector<uint8_t> luma(width * height, 81), blue(width * height / 4, 90),
        red(width * height / 4, 240);
    render.draw(luma.data(), blue.data(), red.data(), width, height, width);
    render.present();
}

TEST(GLViewTest, APresentedPictureAppears) {
    test::QtArguments arguments;
    QApplication application(arguments.argc, arguments.argv);
    auto render = std::make_shared<GLVideoRender>(320, 240);
    GLView view(render);
    view.resize(320, 240);
    view.show();

    // A solid picture, drawn and presented from another thread as the engine does.
    const uint32_t width = 320, height = 240;
    std::vector<uint8_t> luma(width * height, 81), blue(width * height / 4, 90),
        red(width * height / 4, 240);
    std::thread engine([&] {
        render->draw(luma.data(), blue.data(), red.data(), width, height, width);
        render->present();
    });
    engine.join();
    ASSERT_TRUE(test::eventually([&] {
        QApplication::processEvents();
        return view.paintedPictures() > 0;
    }));
    const QImage frame = view.grabFramebuffer();
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    // 81, 90, 240 is a strong red by the player's matrix.
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 40);
    EXPECT_LT(centre.blue(), 40);
}

// A view moved to another window gets a new GL context; a paused picture (nothing presented
// any more) must be drawn there again, not a black or empty texture.
TEST(GLViewTest, APausedPictureSurvivesAMoveToAnotherWindow) {
    test::QtArguments arguments;
    QApplication application(arguments.argc, arguments.argv);
    auto render = std::make_shared<GLVideoRender>(320, 240);
    QWidget first;
    first.resize(320, 240);
    auto* view = new GLView(render, &first);
    view->resize(320, 240);
    first.show();
    presentRedPicture(*render);
    ASSERT_TRUE(test::eventually([&] {
        QApplication::processEvents();
        return view->paintedPictures() > 0;
    }));

    QWidget second;
    second.resize(320, 240);
    const int before = view->paintedPictures();
    view->setParent(&second);
    view->resize(320, 240);
    view->show();
    second.show();
    ASSERT_TRUE(test::eventually([&] {
        QApplication::processEvents();
        return view->paintedPictures() > before;
    }));
    const QImage frame = view->grabFramebuffer();
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 40);
}

// On a screen of twice the density, the picture is rendered at the screen's pixels or, when
// full resolution is off, at one pixel per point and scaled up to fill the same framebuffer.
TEST(GLViewTest, HiDpiRendersAtFullOrPointResolution) {
    qputenv("QT_SCALE_FACTOR", "2");
    test::QtArguments arguments;
    QApplication application(arguments.argc, arguments.argv);
    qunsetenv("QT_SCALE_FACTOR");
    auto render = std::make_shared<GLVideoRender>(320, 240);
    GLView view(render);
    view.resize(200, 150);
    view.show();
    presentRedPicture(*render);
    ASSERT_TRUE(test::eventually([&] {
        QApplication::processEvents();
        return view.paintedPictures() > 0;
    }));
    ASSERT_EQ(view.devicePixelRatioF(), 2.0);
    EXPECT_EQ(view.renderedSize(), QSize(400, 300));

    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full resolution" : "point resolution");
        const int before = view.paintedPictures();
        view.setFullResolution(full);
        view.update();
        ASSERT_TRUE(test::eventually([&] {
            QApplication::processEvents();
            return view.paintedPictures() > before;
        }));
        EXPECT_EQ(view.renderedSize(), full ? QSize(400, 300) : QSize(200, 150));
        const QImage frame = view.grabFramebuffer();
        ASSERT_EQ(frame.size(), QSize(400, 300));
        // Filled to its corners: the scaled picture covers the whole framebuffer.
        for (const QPoint at : {QPoint(200, 150), QPoint(3, 3), QPoint(396, 296)}) {
            const QColor colour = frame.pixelColor(at);
            EXPECT_GT(colour.red(), 200) << at.x() << "," << at.y();
            EXPECT_LT(colour.green(), 40) << at.x() << "," << at.y();
        }
    }
}

}  // namespace
}  // namespace lorvane
