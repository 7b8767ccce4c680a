#pragma once

#include <array>
#include <cstdint>

#include "output/gl_functions.h"
#include "output/video_geometry.h"

namespace lorvane {

// Draws planar YUV 4:2:0 pictures with a shader that converts to RGB, into whatever framebuffer
// is bound in the current context. Made, used and destroyed with that context current.
class YuvRenderer {
  public:
    struct Picture {
        std::array<const uint8_t*, 3> planes = {};  // luma, blue difference, red difference
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t stride = 0;  // luma row length in bytes; chroma rows are half of it
    };

    // Throws std::runtime_error ("P11VideoRender: unable to create program") when the shaders do
    // not build.
    explicit YuvRenderer(GlFunctions gl);
    ~YuvRenderer();
    YuvRenderer(const YuvRenderer&) = delete;
    YuvRenderer& operator=(const YuvRenderer&) = delete;

    // Uploads the non-null planes of `upload` (when given), then draws the textures as they are
    // with `geometry` into a viewport of the given size.
    void render(const Picture* upload, const VideoGeometry& geometry, int viewportWidth,
                int viewportHeight);

  private:
    void resetState();

    GlFunctions gl_;
    GLuint program_ = 0;
    std::array<GLuint, 3> textures_ = {};
    bool hasPicture_ = false;
};

}  // namespace lorvane
