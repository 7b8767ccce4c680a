#include "app/player_video_view.h"

#include <algorithm>

#include <QEvent>
#include <QVBoxLayout>

#include "app/forwarding_subtitle_render.h"
#include "app/preferences.h"
#include "output/gl_video_render.h"
#include "output/gl_view.h"
#include "platform/defaults.h"
#include "subtitles/subtitle_view.h"
#include "subtitles/view_subtitle_render.h"

namespace lorvane {

namespace {

// The screen keeps the subtitle view clear of its bottom bar through the layout's margin; the
// subtitles drawn over the picture keep clear of the same band.
class SubtitleLiftFollower : public QObject {
  public:
    SubtitleLiftFollower(QWidget* view, QWidget* subtitles, std::shared_ptr<GLVideoRender> surface)
        : QObject(subtitles), view_(view), subtitles_(subtitles), surface_(std::move(surface)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            const int covered = view_->height() - (subtitles_->geometry().bottom() + 1);
            surface_->setSubtitleLift(
                view_->height() > 0 ? static_cast<float>(std::max(0, covered)) / view_->height()
                                    : 0.0f);
        }
        return false;
    }

  private:
    QWidget* view_;
    QWidget* subtitles_;
    std::shared_ptr<GLVideoRender> surface_;
};

}  // namespace

QWidget* makePlayerVideoView(const std::shared_ptr<GLVideoRender>& surface,
                             ForwardingSubtitleRender& subtitles, QWidget* parent) {
    auto* view = new GLView(surface, parent);
    view->setFullResolution(Defaults::boolean(kRetinaResolutionPreference, true));
    auto* subtitleView = new SubtitleView(view);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(subtitleView);
    // Clicks go through to the video, which shows and hides the controls.
    subtitleView->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitleView->installEventFilter(new SubtitleLiftFollower(view, subtitleView, surface));
    subtitles.setNext(std::make_shared<ViewSubtitleRender>(subtitleView));
    return view;
}

}  // namespace lorvane
