/*
 * Builds the shader program for drawing a textured quad and prepares textures. linkQuadProgram
 * compiles the fixed vertex shader and the caller's fragment shader, links them and returns 0 if a
 * step fails, with any logs going to stderr. A GL context must be current for these calls.
 */
#include "output/gl_program.h"

#include <cstdio>
#include <vector>

namespace lorvane {

// Positions pass through unchanged, so vertices are given in clip coordinates; the fragment shader
// receives the texture coordinate as TexCoord.
const char* const kQuadVertexShader =
    "#version 100\n"
    "attribute vec4 Position; attribute vec2 MultiTexCoord; varying mediump vec2 TexCoord; "
    "void main() { TexCoord = MultiTexCoord; gl_Position = Position; }";

namespace {

GLuint compile(const GlFunctions& gl, GLenum type, const char* source) {
    GLuint shader = gl.CreateShader(type);
    if (!shader) {
        return 0;
    }
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    GLint status = GL_FALSE;
    // GL counts the terminating zero, so a length above 1 means there is text. status then stays
    // GL_FALSE: a shader with any message, even a warning, is rejected.
    if (length > 1) {
        std::vector<char> log(length);
        gl.GetShaderInfoLog(shader, length, nullptr, log.data());
        std::fprintf(stderr, "Shader compile log:\n%s", log.data());
    } else {
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    }
    if (status != GL_TRUE) {
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

bool link(const GlFunctions& gl, GLuint program) {
    gl.LinkProgram(program);
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 1) {
        std::vector<char> log(length);
        gl.GetProgramInfoLog(program, length, nullptr, log.data());
        std::fprintf(stderr, "Program link log:\n%s", log.data());
        return false;
    }
    GLint status = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

}  // namespace

GLuint linkQuadProgram(const GlFunctions& gl, const char* fragmentShader) {
    GLuint program = gl.CreateProgram();
    const GLuint vertex = compile(gl, GL_VERTEX_SHADER, kQuadVertexShader);
    const GLuint fragment = compile(gl, GL_FRAGMENT_SHADER, fragmentShader);
    bool linked = false;
    if (program && vertex && fragment) {
        gl.AttachShader(program, vertex);
        gl.AttachShader(program, fragment);
        // Attribute locations take effect at the next link, so they are bound before it.
        gl.BindAttribLocation(program, kPositionAttribute, "Position");
        gl.BindAttribLocation(program, kTextureCoordinateAttribute, "MultiTexCoord");
        linked = link(gl, program);
    }
    for (const GLuint shader : {vertex, fragment}) {
        if (shader) {
            // A shader attached to a program lives on until that program is deleted, so a linked
            // program stays usable.
            gl.DeleteShader(shader);
        }
    }
    if (!linked && program) {
        gl.DeleteProgram(program);
        program = 0;
    }
    return program;
}

void makePlaneTextures(const GlFunctions& gl, GLsizei count, GLuint* textures) {
    gl.GenTextures(count, textures);
    for (GLsizei i = 0; i < count; ++i) {
        gl.BindTexture(GL_TEXTURE_2D, textures[i]);
        // No mipmaps are made here, and the default minifying filter would need them.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // OpenGL ES 2.0 needs edge clamping for sizes that are not powers of two.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

}  // namespace lorvane
