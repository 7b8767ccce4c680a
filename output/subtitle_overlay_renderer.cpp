#include "output/subtitle_overlay_renderer.h"

#include <stdexcept>
#include <string>

#include "engine/diagnostics.h"

namespace lorvane {

namespace {

const char* const kVertexShader =
    "#version 100\n"
    "attribute vec4 Position; attribute vec2 MultiTexCoord; varying mediump vec2 TexCoord; "
    "void main() { TexCoord = MultiTexCoord; gl_Position = Position; }";

const char* const kFragmentShader =
    "#version 100\n"
    "precision mediump float; varying mediump vec2 TexCoord; uniform sampler2D Overlay; "
    "void main() { gl_FragColor = texture2D(Overlay, TexCoord); }";

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kTextureCoordinateAttribute = 1;

// The canvas covers the picture exactly: its first row is the top.
constexpr float kCanvasCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};

}  // namespace

SubtitleOverlayRenderer::SubtitleOverlayRenderer(GlFunctions gl) : gl_(gl) {
    gl_.GenTextures(1, &texture_);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    program_ = gl_.CreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLint linked = GL_FALSE;
    if (program_ && vertex && fragment) {
        gl_.AttachShader(program_, vertex);
        gl_.AttachShader(program_, fragment);
        gl_.BindAttribLocation(program_, kPositionAttribute, "Position");
        gl_.BindAttribLocation(program_, kTextureCoordinateAttribute, "MultiTexCoord");
        gl_.LinkProgram(program_);
        gl_.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    }
    for (const GLuint shader : {vertex, fragment}) {
        if (shader) {
            gl_.DeleteShader(shader);
        }
    }
    if (linked != GL_TRUE) {
        gl_.DeleteTextures(1, &texture_);
        if (program_) {
            gl_.DeleteProgram(program_);
        }
        throw std::runtime_error(std::string("P") + kVideoRenderMessagePrefix +
                                 ": unable to create the subtitle program");
    }
    gl_.UseProgram(program_);
    gl_.Uniform1i(gl_.GetUniformLocation(program_, "Overlay"), 0);
}

SubtitleOverlayRenderer::~SubtitleOverlayRenderer() {
    gl_.DeleteProgram(program_);
    gl_.DeleteTextures(1, &texture_);
}

GLuint SubtitleOverlayRenderer::compile(GLenum type, const char* source) {
    GLuint shader = gl_.CreateShader(type);
    if (!shader) {
        return 0;
    }
    gl_.ShaderSource(shader, 1, &source, nullptr);
    gl_.CompileShader(shader);
    GLint status = GL_FALSE;
    gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        gl_.DeleteShader(shader);
        return 0;
    }
    return shader;
}

void SubtitleOverlayRenderer::render(const std::shared_ptr<SubtitleComposer>& composer,
                                     int64_t time, uint32_t width, uint32_t height,
                                     const VideoGeometry& geometry) {
    if (!composer || width == 0 || height == 0) {
        composed_.reset();
        return;
    }
    if (composer != composed_) {
        // Another track: nothing of the old one's picture may stay.
        canvas_ = {};
        composed_ = composer;
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    if (composer->compose(time, width, height, canvas_) && !canvas_.blank) {
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(canvas_.width),
                       static_cast<GLsizei>(canvas_.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       canvas_.rgba.data());
    }
    if (canvas_.blank) {
        return;
    }
    gl_.UseProgram(program_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl_.VertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0,
                            geometry.positions.data());
    gl_.VertexAttribPointer(kTextureCoordinateAttribute, 2, GL_FLOAT, GL_FALSE, 0,
                            kCanvasCoordinates);
    gl_.EnableVertexAttribArray(kPositionAttribute);
    gl_.EnableVertexAttribArray(kTextureCoordinateAttribute);
    // The canvas is premultiplied.
    gl_.Enable(GL_BLEND);
    gl_.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_.Disable(GL_BLEND);
}

}  // namespace lorvane
