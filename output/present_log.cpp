#include "output/present_log.h"

#include "engine/steady_clock.h"

#include <fstream>

namespace lorvane {

void PresentLog::setClocks(Clock picture, Clock audio) {
    std::lock_guard guard(lock_);
    picture_ = std::move(picture);
    audio_ = std::move(audio);
}

void PresentLog::draw(const uint8_t* luma, const uint8_t* blueDifference,
                      const uint8_t* redDifference, uint32_t width, uint32_t height,
                      uint32_t stride) {
    if (next_) {
        next_->draw(luma, blueDifference, redDifference, width, height, stride);
    }
}

void PresentLog::setShape(const PictureShape& shape) {
    if (next_) {
        next_->setShape(shape);
    }
}

void PresentLog::present() {
    if (next_) {
        next_->present();
    }
    const int64_t steady = steadyNanoseconds();
    std::lock_guard guard(lock_);
    rows_.push_back({steady, picture_ ? picture_() : 0, audio_ ? audio_() : 0});
}

std::vector<PresentLog::Row> PresentLog::rows() {
    std::lock_guard guard(lock_);
    return rows_;
}

bool PresentLog::writeCsv(const std::string& path) {
    std::ofstream file(path);
    for (const Row& row : rows()) {
        file << row.steady << ',' << row.picture << ',' << row.audio << '\n';
    }
    return static_cast<bool>(file);
}

}  // namespace lorvane
