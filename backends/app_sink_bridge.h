#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "backends/tight_planes.h"

typedef struct _GstElement GstElement;
typedef struct _GstSample GstSample;

namespace lorvane {

class VideoRender;

// Pictures from GStreamer's streaming thread into our video output, through an app sink.
class AppSinkBridge {
  public:
    // `clock` receives the stream time of each picture presented, in ns.
    AppSinkBridge(std::shared_ptr<VideoRender> render, std::shared_ptr<std::atomic<int64_t>> clock);
    AppSinkBridge(const AppSinkBridge&) = delete;
    AppSinkBridge& operator=(const AppSinkBridge&) = delete;

    // A floating app sink that presents what reaches it here; this bridge must outlive its
    // streaming (until its pipeline is set to NULL). Null when GStreamer has no app sink.
    GstElement* makeSink();

    // Draws and presents one picture of the sink; on the streaming thread.
    void present(GstSample* sample);
    // The stream's "image-orientation" tag, as clockwise degrees; on the streaming thread.
    void setRotation(int degrees) { rotation_ = degrees; }
    // Subtitles drawn over the picture come that many ns after their own times.
    void shareSubtitleDelay(std::shared_ptr<const std::atomic<int64_t>> delay) {
        subtitleDelay_ = std::move(delay);
    }

  private:
    const std::shared_ptr<VideoRender> render_;
    const std::shared_ptr<std::atomic<int64_t>> clock_;
    TightPlanes planes_;  // streaming thread only
    std::atomic<int> rotation_ = 0;
    std::shared_ptr<const std::atomic<int64_t>> subtitleDelay_;
};

}  // namespace lorvane
