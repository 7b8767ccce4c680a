#include "app/player_video_view.h"

#include <algorithm>

#include <QEvent>
#include <cmath>

#include <QImage>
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

QImage videoFrameImage(GLVideoRender& surface) {
    const auto picture = surface.publishedPicture();
    if (!picture || picture->stride < picture->width ||
        picture->planes[0].size() < std::size_t{picture->stride} * picture->height ||
        picture->planes[1].size() < std::size_t{picture->stride / 2} * (picture->height / 2) ||
        picture->planes[2].size() < std::size_t{picture->stride / 2} * (picture->height / 2)) {
        return {};
    }
    const auto clamp = [](double value) {
        return static_cast<int>(std::clamp(std::lround(value), 0L, 255L));
    };
    QImage image(static_cast<int>(picture->width), static_cast<int>(picture->height),
                 QImage::Format_RGB32);
    const uint32_t chromaStride = picture->stride / 2;
    for (uint32_t y = 0; y < picture->height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        const uint8_t* luma = picture->planes[0].data() + std::size_t{y} * picture->stride;
        const std::size_t chromaRow = std::size_t{std::min(y / 2, picture->height / 2 - 1)};
        const uint8_t* blue = picture->planes[1].data() + chromaRow * chromaStride;
        const uint8_t* red = picture->planes[2].data() + chromaRow * chromaStride;
        for (uint32_t x = 0; x < picture->width; ++x) {
            const double l = 1.164 * (luma[x] - 16);
            const uint32_t c = std::min(x / 2, chromaStride - 1);
            const double cb = blue[c] - 128.0;
            const double cr = red[c] - 128.0;
            row[x] = qRgb(clamp(l + 1.596 * cr), clamp(l - 0.392 * cb - 0.813 * cr),
                          clamp(l + 2.017 * cb));
        }
    }
    return image;
}

}  // namespace lorvane
