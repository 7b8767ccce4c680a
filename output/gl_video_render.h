#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/video_render.h"
#include "output/video_geometry.h"
#include "output/yuv_renderer.h"

namespace lorvane {

class SubtitleOverlayRenderer;

// The video output between the engine's threads and a GL surface. `draw` (engine threads) copies
// the picture's planes into a staging area and keeps the geometry current; `present` publishes
// what was drawn and asks the surface to paint; the surface's paint (its own thread and context)
// takes the published picture and renders it with a YuvRenderer.
class GLVideoRender : public VideoRender {
  public:
    using RepaintRequest = std::function<void()>;

    GLVideoRender(uint32_t viewWidth, uint32_t viewHeight);

    void draw(const uint8_t* luma, const uint8_t* blueDifference, const uint8_t* redDifference,
              uint32_t width, uint32_t height, uint32_t stride) override;
    void present() override;
    void setShape(const PictureShape& shape) override;
    void setPictureTime(int64_t time) override;
    bool setSubtitleComposer(std::shared_ptr<SubtitleComposer> composer) override;
    void setSecondarySubtitleComposer(std::shared_ptr<SubtitleComposer> composer) override;
    // The share of the view's height, from its bottom, that controls cover: subtitles over the
    // picture there are lifted above it (0: none).
    void setSubtitleLift(float share);

    // Called after every present, outside the lock: the surface schedules a paint.
    void setRepaintRequest(RepaintRequest request);
    // While inactive (the window is hidden), draw and present do nothing.
    void setActive(bool active);
    void setFill(bool fill);
    bool isFill();
    void setViewSize(uint32_t width, uint32_t height);

    // For the surface's paint: renders the published picture (uploading new planes once) into
    // the current framebuffer. False when nothing was ever presented.
    bool paint(YuvRenderer& renderer, int viewportWidth, int viewportHeight);
    // A copy of the published picture's planes (I420: luma, then the two chroma planes of half
    // the stride and height), for a snapshot at the video's own size; nothing before a present.
    struct Picture {
        std::array<std::vector<uint8_t>, 3> planes;
        uint32_t width = 0, height = 0, stride = 0;
    };
    std::optional<Picture> publishedPicture();

    // The surface has a new context (its widget moved to another window): its textures are
    // gone, so the next paint uploads the published picture again, paused or not.
    void uploadAgain();
    // After paint, in the same context and viewport: blends the subtitles at the published
    // picture's time over it.
    void paintSubtitles(SubtitleOverlayRenderer& overlay, int viewportWidth, int viewportHeight);

  private:
    struct Planes {
        std::array<std::vector<uint8_t>, 3> bytes;
        std::array<bool, 3> fresh = {};  // holds a plane not yet uploaded
        uint32_t width = 0, height = 0, stride = 0;
    };

    // Guards everything below.
    std::mutex lock_;
    uint32_t lastWidth_ = 0, lastHeight_ = 0, lastStride_ = 0;
    uint32_t viewWidth_, viewHeight_;
    VideoGeometry geometry_;
    bool geometryValid_ = false;
    bool active_ = true;
    bool fill_ = false;
    PictureShape shape_;
    Planes staged_;
    Planes published_;
    VideoGeometry publishedGeometry_;
    bool presented_ = false;
    RepaintRequest repaintRequest_;
    int64_t stagedTime_ = 0;
    int64_t publishedTime_ = 0;
    std::shared_ptr<SubtitleComposer> subtitles_;
    std::shared_ptr<SubtitleComposer> secondarySubtitles_;
    float subtitleLift_ = 0;
};

}  // namespace lorvane
