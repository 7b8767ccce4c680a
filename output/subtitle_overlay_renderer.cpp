#include "output/subtitle_overlay_renderer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/diagnostics.h"
#include "output/gl_program.h"

namespace lorvane {

namespace {

const char* const kFragmentShader =
    "#version 100\n"
    "precision mediump float; varying mediump vec2 TexCoord; uniform sampler2D Overlay; "
    "void main() { gl_FragColor = texture2D(Overlay, TexCoord); }";

// The canvas covers the picture exactly: its first row is the top.
constexpr float kCanvasCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};

}  // namespace

SubtitleOverlayRenderer::SubtitleOverlayRenderer(GlFunctions gl) : gl_(gl) {
    for (Layer* layer : {&primary_, &secondary_}) {
        makePlaneTextures(gl_, 1, &layer->texture);
    }
    program_ = linkQuadProgram(gl_, kFragmentShader);
    if (!program_) {
        gl_.DeleteTextures(1, &primary_.texture);
        gl_.DeleteTextures(1, &secondary_.texture);
        throw std::runtime_error(std::string("P") + kVideoRenderMessagePrefix +
                                 ": unable to create the subtitle program");
    }
    gl_.UseProgram(program_);
    gl_.Uniform1i(gl_.GetUniformLocation(program_, "Overlay"), 0);
}

SubtitleOverlayRenderer::~SubtitleOverlayRenderer() {
    gl_.DeleteProgram(program_);
    gl_.DeleteTextures(1, &primary_.texture);
    gl_.DeleteTextures(1, &secondary_.texture);
}

bool SubtitleOverlayRenderer::update(Layer& layer,
                                     const std::shared_ptr<SubtitleComposer>& composer,
                                     int64_t time, uint32_t width, uint32_t height) {
    if (!composer || width == 0 || height == 0) {
        layer.composed.reset();
        return false;
    }
    if (composer != layer.composed) {
        // Another track: nothing of the old one's picture may stay.
        layer.canvas = {};
        layer.composed = composer;
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, layer.texture);
    if (composer->compose(time, width, height, layer.canvas) && !layer.canvas.blank) {
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(layer.canvas.width),
                       static_cast<GLsizei>(layer.canvas.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       layer.canvas.rgba.data());
    }
    return !layer.canvas.blank;
}

void SubtitleOverlayRenderer::draw(const float* positions, const float* coordinates) {
    gl_.UseProgram(program_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl_.VertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0, positions);
    gl_.VertexAttribPointer(kTextureCoordinateAttribute, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    gl_.EnableVertexAttribArray(kPositionAttribute);
    gl_.EnableVertexAttribArray(kTextureCoordinateAttribute);
    // The canvas is premultiplied.
    gl_.Enable(GL_BLEND);
    gl_.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_.Disable(GL_BLEND);
}

void SubtitleOverlayRenderer::render(const std::shared_ptr<SubtitleComposer>& composer,
                                     int64_t time, uint32_t width, uint32_t height,
                                     const VideoGeometry& geometry,
                                     const std::shared_ptr<SubtitleComposer>& secondary,
                                     int viewportWidth, int viewportHeight, float lift) {
    // The picture's box in clip space (-1 to 1 across the viewport).
    float left = geometry.positions[0], right = left, bottom = geometry.positions[1], top = bottom;
    for (std::size_t i = 0; i < geometry.positions.size(); i += 2) {
        left = std::min(left, geometry.positions[i]);
        right = std::max(right, geometry.positions[i]);
        bottom = std::min(bottom, geometry.positions[i + 1]);
        top = std::max(top, geometry.positions[i + 1]);
    }
    if (viewportWidth > 0 && viewportHeight > 0 && width > 0 && height > 0) {
        // Composed at the shown size, within what a texture takes.
        const auto shownWidth = static_cast<uint32_t>((right - left) / 2 * viewportWidth);
        const auto shownHeight = static_cast<uint32_t>((top - bottom) / 2 * viewportHeight);
        const double scale = std::min(4096.0 / std::max(shownWidth, shownHeight),
                                      std::max(1.0, static_cast<double>(shownWidth) / width));
        if (scale > 1.0) {
            width = static_cast<uint32_t>(width * scale);
            height = static_cast<uint32_t>(height * scale);
        }
    }
    if (update(primary_, composer, time, width, height)) {
        // Lifted by as much as the covered band reaches into the picture.
        const float shift = std::max(0.0f, -1 + 2 * std::clamp(lift, 0.0f, 1.0f) - bottom);
        auto positions = geometry.positions;
        for (std::size_t i = 1; i < positions.size(); i += 2) {
            positions[i] += shift;
        }
        draw(positions.data(), kCanvasCoordinates);
    }
    if (!update(secondary_, secondary, time, width, height)) {
        return;
    }
    // The band of the canvas goes to the top of the picture, centred.
    const float halfWidth = (right - left) * kSecondaryScale / 2, centre = (left + right) / 2;
    const float bandBottom = top - (top - bottom) * kSecondaryBand * kSecondaryScale;
    const float positions[8] = {centre - halfWidth, bandBottom, centre + halfWidth, bandBottom,
                                centre - halfWidth, top,        centre + halfWidth, top};
    const float from = 1 - kSecondaryBand;
    const float coordinates[8] = {0, 1, 1, 1, 0, from, 1, from};
    draw(positions, coordinates);
}

}  // namespace lorvane
