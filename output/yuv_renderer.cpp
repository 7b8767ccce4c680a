#include "output/yuv_renderer.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/diagnostics.h"

namespace lorvane {

namespace {

const char* const kVertexShader =
    "#version 100\n"
    "attribute vec4 Position; attribute vec2 MultiTexCoord; varying mediump vec2 TexCoord; "
    "void main() { TexCoord = MultiTexCoord; gl_Position = Position; }";

// No offset or scale on y; u and v are centred on 0.5.
const char* const kFragmentShader =
    "#version 100\n"
    "precision mediump float; varying mediump vec2 TexCoord; uniform sampler2D Texture0; "
    "uniform sampler2D Texture1; uniform sampler2D Texture2; void main() { "
    "mediump float y = texture2D(Texture0, TexCoord).r; "
    "mediump float u = texture2D(Texture1, TexCoord).r - 0.5; "
    "mediump float v = texture2D(Texture2, TexCoord).r - 0.5; "
    "gl_FragColor = vec4(y + 1.5958 * v, y - 0.39173 * u - 0.81290 * v, y + 2.017 * u, 1.0); }";

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kTextureCoordinateAttribute = 1;

[[noreturn]] void programFailed() {
    throw std::runtime_error(std::string("P") + kVideoRenderMessagePrefix +
                             ": unable to create program");
}

}  // namespace

YuvRenderer::YuvRenderer(GlFunctions gl) : gl_(gl) {
    resetState();
    gl_.GenTextures(3, textures_.data());
    for (const GLuint texture : textures_) {
        gl_.BindTexture(GL_TEXTURE_2D, texture);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    program_ = gl_.CreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    bool linked = false;
    if (program_ && vertex && fragment) {
        gl_.AttachShader(program_, vertex);
        gl_.AttachShader(program_, fragment);
        gl_.BindAttribLocation(program_, kPositionAttribute, "Position");
        gl_.BindAttribLocation(program_, kTextureCoordinateAttribute, "MultiTexCoord");
        gl_.LinkProgram(program_);
        GLint length = 0;
        gl_.GetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
        if (length > 1) {
            std::vector<char> log(length);
            gl_.GetProgramInfoLog(program_, length, nullptr, log.data());
            std::fprintf(stderr, "Program link log:\n%s", log.data());
        } else {
            GLint status = GL_FALSE;
            gl_.GetProgramiv(program_, GL_LINK_STATUS, &status);
            linked = status == GL_TRUE;
        }
    }
    for (const GLuint shader : {vertex, fragment}) {
        if (shader) {
            gl_.DeleteShader(shader);
        }
    }
    if (!linked) {
        gl_.DeleteTextures(3, textures_.data());
        if (program_) {
            gl_.DeleteProgram(program_);
        }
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

// A shader whose compiler says anything at all, even a warning, counts as failed.
GLuint YuvRenderer::compile(GLenum type, const char* source) {
    GLuint shader = gl_.CreateShader(type);
    if (!shader) {
        return 0;
    }
    gl_.ShaderSource(shader, 1, &source, nullptr);
    gl_.CompileShader(shader);
    GLint length = 0;
    gl_.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    GLint status = GL_FALSE;
    if (length > 1) {
        std::vector<char> log(length);
        gl_.GetShaderInfoLog(shader, length, nullptr, log.data());
        std::fprintf(stderr, "Shader compile log:\n%s", log.data());
    } else {
        gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    }
    if (status != GL_TRUE) {
        gl_.DeleteShader(shader);
        return 0;
    }
    return shader;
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
