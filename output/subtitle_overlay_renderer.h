#pragma once

#include <cstdint>
#include <memory>

#include "engine/subtitle_composer.h"
#include "output/gl_functions.h"
#include "output/video_geometry.h"

namespace lorvane {

// Draws a subtitle track over the picture just rendered: composes the moment of the picture at
// the size the picture is shown at (never below the video's own), uploads it when it changed and
// blends it over the picture's quad, so the subtitles scale and move with the video and text
// stays sharp on a large or HiDPI screen. A secondary track shows its bottom lines at the top of
// the picture, smaller. Made, used and destroyed with its context current.
class SubtitleOverlayRenderer {
  public:
    explicit SubtitleOverlayRenderer(GlFunctions gl);
    ~SubtitleOverlayRenderer();
    SubtitleOverlayRenderer(const SubtitleOverlayRenderer&) = delete;
    SubtitleOverlayRenderer& operator=(const SubtitleOverlayRenderer&) = delete;

    // Draws what `composer` shows at `time` (ns) over a width x height picture placed by
    // `geometry` in a viewport of the given size (0: the picture's); nothing without a composer.
    // `lift`: the share of the viewport's height, from the bottom, that the picture's subtitles
    // keep clear of (controls over it).
    void render(const std::shared_ptr<SubtitleComposer>& composer, int64_t time, uint32_t width,
                uint32_t height, const VideoGeometry& geometry,
                const std::shared_ptr<SubtitleComposer>& secondary = nullptr, int viewportWidth = 0,
                int viewportHeight = 0, float lift = 0);

    // The share of the picture's height, from its bottom, whose lines a secondary track shows,
    // and the size they are shown at.
    static constexpr float kSecondaryBand = 0.4f;
    static constexpr float kSecondaryScale = 0.75f;

  private:
    struct Layer {
        GLuint texture = 0;
        std::shared_ptr<SubtitleComposer> composed;  // whose picture the texture holds
        SubtitleCanvas canvas;
    };

    // Composes and uploads; false when the layer shows nothing.
    bool update(Layer& layer, const std::shared_ptr<SubtitleComposer>& composer, int64_t time,
                uint32_t width, uint32_t height);
    void draw(const float* positions, const float* coordinates);

    GlFunctions gl_;
    GLuint program_ = 0;
    Layer primary_;
    Layer secondary_;
};

}  // namespace lorvane
