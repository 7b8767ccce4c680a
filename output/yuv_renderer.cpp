#include "output/yuv_renderer.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/diagnostics.h"
#include "output/gl_program.h"

namespace lorvane {

namespace {

// No offset or scale on y; u and v are centred on 0.5.
const char* const kFragmentShader =
    "#version 100\n"
    "precision mediump float; varying mediump vec2 TexCoord; uniform sampler2D Texture0; "
    "uniform sampler2D Texture1; uniform sampler2D Texture2; void main() { "
    "mediump float y = texture2D(Texture0, TexCoord).r; "
    "mediump float u = texture2D(Texture1, TexCoord).r - 0.5; "
    "mediump float v = texture2D(Texture2, TexCoord).r - 0.5; "
    "gl_FragColor = vec4(y + 1.5958 * v, y - 0.39173 * u - 0.81290 * v, y + 2.017 * u, 1.0); }";

[[noreturn]] void programFailed() {
    throw std::runtime_error(std::string("P") + kVideoRenderMessagePrefix +
                             ": unable to create program");
}

}  // namespace

YuvRenderer::YuvRenderer(GlFunctions gl) : gl_(gl) {
    resetState();
    makePlaneTextures(gl_, 3, textures_.data());
    program_ = linkQuadProgram(gl_, kFragmentShader);
    if (!program_) {
        gl_.DeleteTextures(3, textures_.data());
        programFailed();
    }
    gl_.UseProgram(program_);
    for (GLint unit = 0; unit < 3; ++unit) {
        const std::string name = "Texture" + std::to_string(unit);
        gl_.Uniform1i(gl_.GetUniformLocation(program_, name.c_str()), unit);
    }
}

YuvRenderer::~YuvRenderer() {
    gl_.DeleteProgram(program_);
    gl_.DeleteTextures(3, textures_.data());
}

// Whoever shares the context (Qt's compositor) may have changed these since the last picture.
void YuvRenderer::resetState() {
    for (const GLenum capability :
         {GL_CULL_FACE, GL_BLEND, GL_DITHER, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_SCISSOR_TEST,
          GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE}) {
        gl_.Disable(capability);
    }
}

void YuvRenderer::render(const Picture* upload, const VideoGeometry& geometry, int viewportWidth,
                         int viewportHeight) {
    resetState();
    gl_.Viewport(0, 0, viewportWidth, viewportHeight);
    gl_.ClearColor(0, 0, 0, 1);  // bars are black
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    gl_.UseProgram(program_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl_.VertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0,
                            geometry.positions.data());
    gl_.VertexAttribPointer(kTextureCoordinateAttribute, 2, GL_FLOAT, GL_FALSE, 0,
                            geometry.textureCoordinates.data());
    gl_.EnableVertexAttribArray(kPositionAttribute);
    gl_.EnableVertexAttribArray(kTextureCoordinateAttribute);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
        gl_.ActiveTexture(GL_TEXTURE0 + i);
        gl_.BindTexture(GL_TEXTURE_2D, textures_[i]);
        if (upload && upload->planes[i]) {
            const bool luma = i == 0;
            const auto width = static_cast<GLsizei>(luma ? upload->stride : upload->stride / 2);
            const auto height = static_cast<GLsizei>(luma ? upload->height : upload->height / 2);
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE,
                           GL_UNSIGNED_BYTE, upload->planes[i]);
            hasPicture_ = hasPicture_ || luma;
        }
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    if (hasPicture_) {
        gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

}  // namespace lorvane
