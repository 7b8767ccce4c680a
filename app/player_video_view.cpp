#include "app/player_video_view.h"

#include <QVBoxLayout>

#include "app/forwarding_subtitle_render.h"
#include "app/preferences.h"
#include "output/gl_view.h"
#include "platform/defaults.h"
#include "subtitles/subtitle_view.h"
#include "subtitles/view_subtitle_render.h"

namespace lorvane {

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
    subtitles.setNext(std::make_shared<ViewSubtitleRender>(subtitleView));
    return view;
}

}  // namespace lorvane
