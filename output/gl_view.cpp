#include "output/gl_view.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPointer>

#include "output/gl_video_render.h"
#include "output/subtitle_overlay_renderer.h"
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
    subtitles_.reset();
    reduced_.reset();
    doneCurrent();
}

void GLView::setFullResolution(bool full) {
    if (full != fullResolution_) {
        fullResolution_ = full;
        update();
    }
}

void GLView::initializeGL() {
    QOpenGLContext* glContext = context();
    // Moved to another window, the widget gets a new context: the old one's objects go with it.
    connect(glContext, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        renderer_.reset();
        subtitles_.reset();
        reduced_.reset();
        doneCurrent();
    });
    const GlFunctions functions([glContext](const char* name) {
        return reinterpret_cast<void*>(glContext->getProcAddress(name));
    });
    renderer_ = std::make_unique<YuvRenderer>(functions);
    subtitles_ = std::make_unique<SubtitleOverlayRenderer>(functions);
    render_->uploadAgain();
}

void GLView::paintGL() {
    const qreal scale = devicePixelRatioF();
    const QSize full(static_cast<int>(width() * scale), static_cast<int>(height() * scale));
    const bool reduce = !fullResolution_ && scale > 1.0 && !size().isEmpty() &&
                        QOpenGLFramebufferObject::hasOpenGLFramebufferBlit();
    if (!reduce) {
        reduced_.reset();
        renderAt(full);
        return;
    }
    if (!reduced_ || reduced_->size() != size()) {
        reduced_ = std::make_unique<QOpenGLFramebufferObject>(size());
    }
    reduced_->bind();
    renderAt(size());
    // Scaled up into the widget's own framebuffer, smoothly.
    QOpenGLExtraFunctions* gl = context()->extraFunctions();
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, reduced_->handle());
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    gl->glBlitFramebuffer(0, 0, width(), height(), 0, 0, full.width(), full.height(),
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
}

void GLView::renderAt(QSize size) {
    renderedSize_ = size;
    if (render_->paint(*renderer_, size.width(), size.height())) {
        render_->paintSubtitles(*subtitles_, size.width(), size.height());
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
