#pragma once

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

  private:
    AVSubtitle subtitle_ = {};
    std::shared_ptr<ASSParser> parser_;
};

}  // namespace lorvane
