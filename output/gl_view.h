#pragma once

#include <memory>

#include <QOpenGLWidget>

namespace lorvane {

class GLVideoRender;
class YuvRenderer;

// The video's window surface: paints what the render last presented. Presents from engine
// threads only ask for a repaint; the painting happens here, on the GUI thread.
class GLView : public QOpenGLWidget {
  public:
    explicit GLView(std::shared_ptr<GLVideoRender> render, QWidget* parent = nullptr);
    ~GLView() override;

    // How many times the view has painted a picture; for tests and diagnostics.
    int paintedPictures() const { return paintedPictures_; }

  protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int width, int height) override;

  private:
    std::shared_ptr<GLVideoRender> render_;
    std::unique_ptr<YuvRenderer> renderer_;
    int paintedPictures_ = 0;
};

}  // namespace lorvane
