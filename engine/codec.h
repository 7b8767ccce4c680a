#pragma once

struct AVCodecContext;

namespace lorvane {

// An opened decoder context. FFmpeg 5 no longer keeps one inside the stream, so the Codec owns
// the context it was given and frees it on destruction.
class Codec {
  public:
    explicit Codec(AVCodecContext* context) : context_(context) {}
    ~Codec();
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    AVCodecContext* context() const { return context_; }

  private:
    AVCodecContext* context_;
};

}  // namespace lorvane
