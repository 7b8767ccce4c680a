#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lorvane {

class ASSParser;

// One decoded subtitle event and the parser of the decoder that made it.
class Subtitle {
  public:
    explicit Subtitle(std::shared_ptr<ASSParser> parser) : parser_(std::move(parser)) {}
    ~Subtitle() { avsubtitle_free(&subtitle_); }
    Subtitle(const Subtitle&) = delete;
    Subtitle& operator=(const Subtitle&) = delete;

    AVSubtitle* get() { return &subtitle_; }
    const AVSubtitle& subtitle() const { return subtitle_; }
    const std::shared_ptr<ASSParser>& parser() const { return parser_; }

    // The presentation time in ns. Decoders give AV_NOPTS_VALUE for a packet without a time and
    // damaged files give any value, so the product wraps around instead of overflowing; a missing
    // time so becomes 0, which is never shown.
    int64_t presentationTime() const {
        return static_cast<int64_t>(static_cast<uint64_t>(subtitle_.pts) * 1000u);
    }

  private:
    AVSubtitle subtitle_ = {};
    std::shared_ptr<ASSParser> parser_;
};

}  // namespace lorvane
