#include "output/headless_gl_target.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "output/gl_video_render.h"
#include "output/subtitle_overlay_renderer.h"
#include "output/yuv_renderer.h"

namespace lorvane {

struct HeadlessGLTarget::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    std::mutex lock;  // one thread at a time has the context current
};

namespace {

[[noreturn]] void fail(const std::string& step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    throw std::runtime_error("headless OpenGL: " + step + " failed (EGL error " + code + ")");
}

}  // namespace

HeadlessGLTarget::HeadlessGLTarget(int width, int height)
    : width_(width), height_(height), egl_(std::make_unique<Egl>()) {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        fail("eglGetPlatformDisplayEXT");
    }
    egl_->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (egl_->display == EGL_NO_DISPLAY || !eglInitialize(egl_->display, nullptr, nullptr)) {
        fail("eglInitialize");
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    // Nothing is drawn to an EGL surface, so any configuration will do, or none at all.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint count = 0;
    if (!eglChooseConfig(egl_->display, configAttributes, &config, 1, &count) || count == 0) {
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    egl_->context = eglCreateContext(egl_->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (egl_->context == EGL_NO_CONTEXT) {
        fail("eglCreateContext");
    }
    std::lock_guard guard(egl_->lock);
    makeCurrent();
    glGenFramebuffers(1, &egl_->framebuffer);
    glGenRenderbuffers(1, &egl_->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, egl_->renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, egl_->framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              egl_->renderbuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        doneCurrent();
        throw std::runtime_error("P11VideoRender: framebuffer initialization failure (" +
                                 std::to_string(status) + ")");
    }
    const GlFunctions functions(
        [](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); });
    renderer_ = std::make_unique<YuvRenderer>(functions);
    subtitles_ = std::make_unique<SubtitleOverlayRenderer>(functions);
    doneCurrent();
}

HeadlessGLTarget::~HeadlessGLTarget() {
    if (egl_->context != EGL_NO_CONTEXT) {
        std::lock_guard guard(egl_->lock);
        makeCurrent();
        renderer_.reset();
        subtitles_.reset();
        glDeleteFramebuffers(1, &egl_->framebuffer);
        glDeleteRenderbuffers(1, &egl_->renderbuffer);
        doneCurrent();
        eglDestroyContext(egl_->display, egl_->context);
    }
    // The display is shared by every target in the process; it stays initialised.
}

void HeadlessGLTarget::makeCurrent() {
    if (!eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context)) {
        fail("eglMakeCurrent");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, egl_->framebuffer);
}

void HeadlessGLTarget::doneCurrent() {
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool HeadlessGLTarget::paint(GLVideoRender& render) {
    std::lock_guard guard(egl_->lock);
    makeCurrent();
    const bool painted = render.paint(*renderer_, width_, height_);
    if (painted) {
        render.paintSubtitles(*subtitles_, width_, height_);
    }
    glFinish();
    doneCurrent();
    return painted;
}

std::vector<uint8_t> HeadlessGLTarget::readPixels() {
    std::lock_guard guard(egl_->lock);
    makeCurrent();
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    doneCurrent();
    // GL's rows start at the bottom.
    std::vector<uint8_t> flipped(pixels.size());
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
        std::copy_n(pixels.begin() + (height_ - 1 - y) * row, row, flipped.begin() + y * row);
    }
    return flipped;
}

}  // namespace lorvane
