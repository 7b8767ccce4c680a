#pragma once

#include "engine/subtitle_render.h"

namespace lorvane {

// Subtitles shown nowhere: headless playback.
class NullSubtitleRender : public SubtitleRender {
  public:
    void setText(const std::string&) override {}
    void show() override {}
    void hide() override {}
};

}  // namespace lorvane
