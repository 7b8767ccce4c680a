#pragma once

#include <memory>

struct AVFrame;

namespace lorvane {

// One decoded picture or block of samples.
class Frame {
  public:
    static std::shared_ptr<Frame> create();

    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    AVFrame* get() const { return frame_; }

  private:
    explicit Frame(AVFrame* frame) : frame_(frame) {}

    AVFrame* frame_;
};

}  // namespace lorvane
