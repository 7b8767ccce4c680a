#include "output/gl_video_render.h"

#include <algorithm>

#include "output/subtitle_overlay_renderer.h"

namespace lorvane {

GLVideoRender::GLVideoRender(uint32_t viewWidth, uint32_t viewHeight)
    : viewWidth_(viewWidth), viewHeight_(viewHeight) {}

void GLVideoRender::draw(const uint8_t* luma, const uint8_t* blueDifference,
                         const uint8_t* redDifference, uint32_t width, uint32_t height,
                         uint32_t stride) {
    std::lock_guard guard(lock_);
    if (!active_) {
        return;
    }
    // A stream may change its picture size midway: the geometry follows.
    if (width && height && stride &&
        (width != lastWidth_ || height != lastHeight_ || stride != lastStride_)) {
        lastWidth_ = width;
        lastHeight_ = height;
        lastStride_ = stride;
        geometryValid_ = false;
    }
    if (!geometryValid_) {
        geometry_ = VideoGeometry::compute(lastWidth_, lastHeight_, lastStride_, viewWidth_,
                                           viewHeight_, fill_, shape_);
        geometryValid_ = true;
    }
    const uint8_t* planes[3] = {luma, blueDifference, redDifference};
    for (int i = 0; i < 3; ++i) {
        if (!planes[i]) {
            continue;
        }
        const std::size_t rowBytes = i == 0 ? stride : stride / 2;
        const std::size_t rows = i == 0 ? height : height / 2;
        auto& bytes = staged_.bytes[i];
        bytes.assign(planes[i], planes[i] + rowBytes * rows);
        // Linear filtering near the right edge reaches into the row padding: repeat the last
        // picture column there so that no garbage bleeds in.
        const std::size_t visible = i == 0 ? width : (width + 1) / 2;
        if (visible > 0 && visible < rowBytes) {
            for (std::size_t row = 0; row < rows; ++row) {
                uint8_t* start = bytes.data() + row * rowBytes;
                std::fill(start + visible, start + rowBytes, start[visible - 1]);
            }
        }
        staged_.fresh[i] = true;
    }
    staged_.width = lastWidth_;
    staged_.height = lastHeight_;
    staged_.stride = lastStride_;
}

std::optional<GLVideoRender::Picture> GLVideoRender::publishedPicture() {
    std::lock_guard guard(lock_);
    if (!presented_ || published_.width == 0 || published_.height == 0) {
        return std::nullopt;
    }
    return Picture{published_.bytes, published_.width, published_.height, published_.stride};
}

void GLVideoRender::present() {
    RepaintRequest request;
    {
        std::lock_guard guard(lock_);
        if (!active_) {
            return;
        }
        for (int i = 0; i < 3; ++i) {
            if (staged_.fresh[i]) {
                // Swap rather than copy; the staging area gets the old buffer back for reuse.
                std::swap(published_.bytes[i], staged_.bytes[i]);
                published_.fresh[i] = true;
                staged_.fresh[i] = false;
            }
        }
        published_.width = staged_.width;
        published_.height = staged_.height;
        published_.stride = staged_.stride;
        publishedGeometry_ = geometry_;
        publishedTime_ = stagedTime_;
        presented_ = true;
        request = repaintRequest_;
    }
    if (request) {
        request();
    }
}

bool GLVideoRender::paint(YuvRenderer& renderer, int viewportWidth, int viewportHeight) {
    std::lock_guard guard(lock_);
    if (!presented_) {
        return false;
    }
    YuvRenderer::Picture upload;
    upload.width = published_.width;
    upload.height = published_.height;
    upload.stride = published_.stride;
    for (int i = 0; i < 3; ++i) {
        upload.planes[i] = published_.fresh[i] ? published_.bytes[i].data() : nullptr;
        published_.fresh[i] = false;
    }
    renderer.render(&upload, publishedGeometry_, viewportWidth, viewportHeight);
    return true;
}

void GLVideoRender::setPictureTime(int64_t time) {
    std::lock_guard guard(lock_);
    stagedTime_ = time;
}

bool GLVideoRender::setSubtitleComposer(std::shared_ptr<SubtitleComposer> composer) {
    RepaintRequest request;
    {
        std::lock_guard guard(lock_);
        subtitles_ = std::move(composer);
        request = presented_ ? repaintRequest_ : nullptr;
    }
    // A paused picture shows the new track at once.
    if (request) {
        request();
    }
    return true;
}

void GLVideoRender::setSecondarySubtitleComposer(std::shared_ptr<SubtitleComposer> composer) {
    RepaintRequest request;
    {
        std::lock_guard guard(lock_);
        secondarySubtitles_ = std::move(composer);
        request = presented_ ? repaintRequest_ : nullptr;
    }
    if (request) {
        request();
    }
}

void GLVideoRender::setSubtitleLift(float share) {
    RepaintRequest request;
    {
        std::lock_guard guard(lock_);
        if (share == subtitleLift_) {
            return;
        }
        subtitleLift_ = share;
        request = presented_ ? repaintRequest_ : nullptr;
    }
    if (request) {
        request();
    }
}

void GLVideoRender::paintSubtitles(SubtitleOverlayRenderer& overlay, int viewportWidth,
                                   int viewportHeight) {
    std::shared_ptr<SubtitleComposer> composer, secondary;
    int64_t time = 0;
    uint32_t width = 0, height = 0;
    VideoGeometry geometry;
    float lift = 0;
    {
        std::lock_guard guard(lock_);
        lift = subtitleLift_;
        if (presented_) {
            composer = subtitles_;
            secondary = secondarySubtitles_;
            time = publishedTime_;
            width = published_.width;
            height = published_.height;
            geometry = publishedGeometry_;
        }
    }
    // Composed outside the lock: libass may take a while, and the engine keeps drawing.
    overlay.render(composer, time, width, height, geometry, secondary, viewportWidth,
                   viewportHeight, lift);
}

void GLVideoRender::uploadAgain() {
    std::lock_guard guard(lock_);
    if (presented_) {
        published_.fresh = {true, true, true};
    }
}

void GLVideoRender::setRepaintRequest(RepaintRequest request) {
    std::lock_guard guard(lock_);
    repaintRequest_ = std::move(request);
}

void GLVideoRender::setActive(bool active) {
    std::lock_guard guard(lock_);
    active_ = active;
}

void GLVideoRender::setFill(bool fill) {
    std::lock_guard guard(lock_);
    if (fill != fill_) {
        fill_ = fill;
        geometryValid_ = false;
    }
}

bool GLVideoRender::isFill() {
    std::lock_guard guard(lock_);
    return fill_;
}

void GLVideoRender::setShape(const PictureShape& shape) {
    std::lock_guard guard(lock_);
    if (!(shape == shape_)) {
        shape_ = shape;
        geometryValid_ = false;
    }
}

void GLVideoRender::setViewSize(uint32_t width, uint32_t height) {
    std::lock_guard guard(lock_);
    viewWidth_ = width;
    viewHeight_ = height;
    geometryValid_ = false;
}

}  // namespace lorvane
