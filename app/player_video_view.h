#pragma once

#include <memory>

class QImage;
class QWidget;

namespace lorvane {

class ForwardingSubtitleRender;
class GLVideoRender;

// The player screen's video view: the GL view of `surface` with the subtitle view over it; the
// subtitles forwarded by `subtitles` go to that view from now on. On a HiDPI screen the picture
// is rendered at full resolution or at one pixel per point, as the preferences say.
QWidget* makePlayerVideoView(const std::shared_ptr<GLVideoRender>& surface,
                             ForwardingSubtitleRender& subtitles, QWidget* parent);

// The picture `surface` shows now, at the video's own size (limited-range BT.601, as the GL
// view draws it); a null image before the first picture.
QImage videoFrameImage(GLVideoRender& surface);

}  // namespace lorvane
