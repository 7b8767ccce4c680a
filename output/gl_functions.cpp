/*
 * Fills a table of OpenGL ES function pointers through a lookup the caller supplies and throws as
 * soon as one comes back null, so a constructed table has an entry for each name listed.
 */
#include "output/gl_functions.h"

#include <stdexcept>
#include <string>

namespace lorvane {

namespace {

// Function is deduced from the member passed in, so the untyped address is cast to that member's
// own type.
template <typename Function>
void resolve(Function& function, const GlFunctions::Lookup& lookup, const char* name) {
    function = reinterpret_cast<Function>(lookup(name));
    if (!function) {
        throw std::runtime_error(std::string("OpenGL function missing: ") + name);
    }
}

}  // namespace

GlFunctions::GlFunctions(const Lookup& lookup) {
// Builds member and GL name from one word: ActiveTexture is filled from "glActiveTexture". A
// member added to the struct needs a line here, as it has no initial value otherwise.
#define LORVANE_RESOLVE(name) resolve(name, lookup, "gl" #name)
    LORVANE_RESOLVE(ActiveTexture);
    LORVANE_RESOLVE(AttachShader);
    LORVANE_RESOLVE(BindAttribLocation);
    LORVANE_RESOLVE(BindBuffer);
    LORVANE_RESOLVE(BindTexture);
    LORVANE_RESOLVE(Clear);
    LORVANE_RESOLVE(ClearColor);
    LORVANE_RESOLVE(CompileShader);
    LORVANE_RESOLVE(CreateProgram);
    LORVANE_RESOLVE(CreateShader);
    LORVANE_RESOLVE(DeleteProgram);
    LORVANE_RESOLVE(DeleteShader);
    LORVANE_RESOLVE(DeleteTextures);
    LORVANE_RESOLVE(Disable);
    LORVANE_RESOLVE(Enable);
    LORVANE_RESOLVE(BlendFunc);
    LORVANE_RESOLVE(DrawArrays);
    LORVANE_RESOLVE(EnableVertexAttribArray);
    LORVANE_RESOLVE(GenTextures);
    LORVANE_RESOLVE(GetProgramInfoLog);
    LORVANE_RESOLVE(GetProgramiv);
    LORVANE_RESOLVE(GetShaderInfoLog);
    LORVANE_RESOLVE(GetShaderiv);
    LORVANE_RESOLVE(GetUniformLocation);
    LORVANE_RESOLVE(LinkProgram);
    LORVANE_RESOLVE(PixelStorei);
    LORVANE_RESOLVE(ShaderSource);
    LORVANE_RESOLVE(TexImage2D);
    LORVANE_RESOLVE(TexParameteri);
    LORVANE_RESOLVE(Uniform1i);
    LORVANE_RESOLVE(UseProgram);
    LORVANE_RESOLVE(VertexAttribPointer);
    LORVANE_RESOLVE(Viewport);
#undef LORVANE_RESOLVE
}

}  // namespace lorvane
