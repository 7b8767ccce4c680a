#pragma once

#include <memory>

class QWidget;

namespace lorvane {

class ForwardingSubtitleRender;
class GLVideoRender;

// The player screen's video view: the GL view of `surface` with the subtitle view over it; the
// subtitles forwarded by `subtitles` go to that view from now on. On a HiDPI screen the picture
// is rendered at full resolution or at one pixel per point, as the preferences say.
QWidget* makePlayerVideoView(const std::shared_ptr<GLVideoRender>& surface,
                             ForwardingSubtitleRender& subtitles, QWidget* parent);

}  // namespace lorvane
