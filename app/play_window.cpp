#include "app/play_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "output/gl_view.h"
#include "subtitles/subtitle_view.h"

namespace lorvane {

PlayWindow::PlayWindow(std::shared_ptr<GLVideoRender> render, Actions actions)
    : view_(new GLView(std::move(render), this)),
      subtitleView_(new SubtitleView(view_)),
      actions_(std::move(actions)) {
    auto* overlay = new QVBoxLayout(view_);
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->addWidget(subtitleView_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    resize(960, 540);
}

void PlayWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            actions_.togglePause();
            break;
        case Qt::Key_Left:
            actions_.skip(-10);
            break;
        case Qt::Key_Right:
            actions_.skip(10);
            break;
        case Qt::Key_N:
            actions_.next();
            break;
        case Qt::Key_P:
            actions_.previous();
            break;
        case Qt::Key_F:
            actions_.toggleFill();
            break;
        case Qt::Key_Q:
        case Qt::Key_Escape:
            actions_.quit();
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void PlayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    actions_.resized();
}

void PlayWindow::closeEvent(QCloseEvent* event) {
    actions_.quit();
    event->accept();
}

}  // namespace lorvane
