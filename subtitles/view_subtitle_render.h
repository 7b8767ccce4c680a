#pragma once

#include <mutex>
#include <string>

#include <QPointer>

#include "engine/subtitle_render.h"

namespace lorvane {

class SubtitleView;

// Shows subtitles in a SubtitleView: the text is stored from any thread; showing and hiding are
// queued to the main thread, where the view lives.
class ViewSubtitleRender : public SubtitleRender {
  public:
    explicit ViewSubtitleRender(SubtitleView* view);

    void setText(const std::string& text) override;
    void show() override;
    void hide() override;

  private:
    QPointer<SubtitleView> view_;
    std::mutex lock_;  // guards text_
    std::string text_;
};

}  // namespace lorvane
