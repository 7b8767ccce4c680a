#pragma once

#include "engine/video_render.h"

namespace lorvane {

// Takes pictures and shows them nowhere: headless playback.
class NullVideoRender : public VideoRender {
  public:
    void draw(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t, uint32_t,
              uint32_t) override {}
    void present() override {}
};

}  // namespace lorvane
