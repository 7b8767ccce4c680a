#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/subtitle_render.h"

namespace lorvane {

// A subtitle output that passes everything on to another (if any) and writes down each show and
// hide with the timestamp of the picture on screen at that moment.
class SubtitleLog : public SubtitleRender {
  public:
    struct Row {
        int64_t picture;  // ns
        bool shown;
        std::string text;
    };

    SubtitleLog(std::shared_ptr<SubtitleRender> next, std::function<int64_t()> pictureClock);

    void setText(const std::string& text) override;
    void show() override;
    void hide() override;

    std::vector<Row> rows();
    // One line per row: picture,show|hide,"text" (quotes doubled). False when it cannot write.
    bool writeCsv(const std::string& path);

  private:
    const std::shared_ptr<SubtitleRender> next_;
    const std::function<int64_t()> pictureClock_;
    std::mutex lock_;  // guards the two below
    std::string text_;
    std::vector<Row> rows_;
};

}  // namespace lorvane
