#pragma once

#include <memory>

#include <QOpenGLWidget>
#include <QSize>

class QOpenGLFramebufferObject;

namespace lorvane {

class GLVideoRender;
class SubtitleOverlayRenderer;
class YuvRenderer;

// The video's window surface: paints what the render last presented. Presents from engine
// threads only ask for a repaint; the painting happens here, on the GUI thread.
class GLView : public QOpenGLWidget {
  public:
    explicit GLView(std::shared_ptr<GLVideoRender> render, QWidget* parent = nullptr);
    ~GLView() override;

    // How many times the view has painted a picture; for tests and diagnostics.
    int paintedPictures() const { return paintedPictures_; }

    // On a HiDPI screen, whether the picture is rendered at the screen's pixels (the default)
    // or at one pixel per point and scaled up: a quarter of the work per frame at twice the
    // density, for a GPU that cannot keep up.
    void setFullResolution(bool full);
    bool fullResolution() const { return fullResolution_; }
    // The size in pixels of the last picture rendered, before any scaling up.
    QSize renderedSize() const { return renderedSize_; }

  protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int width, int height) override;

  private:
    // Renders into the framebuffer bound, at `size`; clears it when there is nothing to show.
    void renderAt(QSize size);

    std::shared_ptr<GLVideoRender> render_;
    std::unique_ptr<YuvRenderer> renderer_;
    std::unique_ptr<SubtitleOverlayRenderer> subtitles_;
    std::unique_ptr<QOpenGLFramebufferObject> reduced_;
    bool fullResolution_ = true;
    QSize renderedSize_;
    int paintedPictures_ = 0;
};

}  // namespace lorvane
