#include "output/gl_view.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>

#include "output/gl_video_render.h"
#include "output/yuv_renderer.h"
#include "platform/dispatch.h"

namespace lorvane {

GLView::GLView(std::shared_ptr<GLVideoRender> render, QWidget* parent)
    : QOpenGLWidget(parent), render_(std::move(render)) {
    QPointer<GLView> view(this);
    render_->setRepaintRequest([view] {
        // The view may be gone by the time the main thread gets to it.
        runOnMain([view] {
            if (view) {
                view->update();
            }
        });
    });
}

GLView::~GLView() {
    render_->setRepaintRequest(nullptr);
    makeCurrent();
    renderer_.reset();
    doneCurrent();
}

void GLView::initializeGL() {
    QOpenGLContext* glContext = context();
    // Moved to another window, the widget gets a new context: the old one's objects go with it.
    connect(glContext, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        renderer_.reset();
        doneCurrent();
    });
    renderer_ = std::make_unique<YuvRenderer>(GlFunctions([glContext](const char* name) {
        return reinterpret_cast<void*>(glContext->getProcAddress(name));
    }));
    render_->uploadAgain();
}

void GLView::paintGL() {
    const qreal scale = devicePixelRatioF();
    const int width = static_cast<int>(this->width() * scale);
    const int height = static_cast<int>(this->height() * scale);
    if (render_->paint(*renderer_, width, height)) {
        ++paintedPictures_;
    } else {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
}

void GLView::resizeGL(int width, int height) {
    render_->setViewSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

}  // namespace lorvane
