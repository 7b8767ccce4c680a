#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/subtitle_render.h"

namespace lorvane {

// Passes subtitles on to a render that is set later (a window's), or drops them until then.
class ForwardingSubtitleRender : public SubtitleRender {
  public:
    void setNext(std::shared_ptr<SubtitleRender> next) {
        std::lock_guard guard(lock_);
        next_ = std::move(next);
    }
    void setText(const std::string& text) override {
        if (auto next = current()) {
            next->setText(text);
        }
    }
    void show() override {
        if (auto next = current()) {
            next->show();
        }
    }
    void hide() override {
        if (auto next = current()) {
            next->hide();
        }
    }

  private:
    std::shared_ptr<SubtitleRender> current() {
        std::lock_guard guard(lock_);
        return next_;
    }
    std::mutex lock_;  // guards next_
    std::shared_ptr<SubtitleRender> next_;
};

}  // namespace lorvane
