#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lorvane {

class GLVideoRender;
class SubtitleOverlayRenderer;
class YuvRenderer;

// An OpenGL ES context without a window (EGL on Mesa's surfaceless platform) rendering into an
// offscreen framebuffer of a fixed size: the video output's GL path without a display.
class HeadlessGLTarget {
  public:
    // Throws std::runtime_error when no such context can be made.
    HeadlessGLTarget(int width, int height);
    ~HeadlessGLTarget();
    HeadlessGLTarget(const HeadlessGLTarget&) = delete;
    HeadlessGLTarget& operator=(const HeadlessGLTarget&) = delete;

    // Paints the render's published picture, as a window's paint would; false when nothing was
    // presented yet. Any thread.
    bool paint(GLVideoRender& render);
    // The framebuffer as RGBA rows, top row first.
    std::vector<uint8_t> readPixels();

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    struct Egl;
    void makeCurrent();
    void doneCurrent();

    const int width_;
    const int height_;
    std::unique_ptr<Egl> egl_;
    std::unique_ptr<YuvRenderer> renderer_;
    std::unique_ptr<SubtitleOverlayRenderer> subtitles_;
};

}  // namespace lorvane
