#pragma once

#include <string>

namespace lorvane {

// Where timed subtitle text goes.
class SubtitleRender {
  public:
    virtual ~SubtitleRender() = default;

    // Stores the UTF-8 text to show next; nothing is drawn yet.
    virtual void setText(const std::string& text) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

}  // namespace lorvane
