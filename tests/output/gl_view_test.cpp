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
    const uint32_t width = 320, height = 240;
    std::vector<uint8_t> luma(width * height, 81), blue(width * height / 4, 90),
        red(width * height / 4, 240);
    render->draw(luma.data(), blue.data(), red.data(), width, height, width);
    render->present();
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

}  // namespace
}  // namespace lorvane
