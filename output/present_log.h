#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/video_render.h"

namespace lorvane {

// A video output that passes pictures on to another and writes down, for every present, the
// steady-clock time, the picture's timestamp and the timestamp of the audio being heard: how
// sync is measured.
class PresentLog : public VideoRender {
  public:
    struct Row {
        int64_t steady;   // ns
        int64_t picture;  // ns
        int64_t audio;    // ns
    };
    using Clock = std::function<int64_t()>;

    explicit PresentLog(std::shared_ptr<VideoRender> next) : next_(std::move(next)) {}

    // Where the picture and audio timestamps come from; both must be safe on the scheduler's
    // thread without the controller lock.
    void setClocks(Clock picture, Clock audio);

    void draw(const uint8_t* luma, const uint8_t* blueDifference, const uint8_t* redDifference,
              uint32_t width, uint32_t height, uint32_t stride) override;
    void present() override;
    void setShape(const PictureShape& shape) override;

    std::vector<Row> rows();
    // One line per row: steady,picture,audio. False when the file cannot be written.
    bool writeCsv(const std::string& path);

  private:
    const std::shared_ptr<VideoRender> next_;
    std::mutex lock_;  // guards everything below
    Clock picture_;
    Clock audio_;
    std::vector<Row> rows_;
};

}  // namespace lorvane
