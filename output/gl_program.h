#pragma once

#include "output/gl_functions.h"

namespace lorvane {

// Where the textured-quad programs of the outputs take their two attributes.
inline constexpr GLuint kPositionAttribute = 0;
inline constexpr GLuint kTextureCoordinateAttribute = 1;

// The GLSL ES vertex shader every textured quad of the outputs uses: "Position" and
// "MultiTexCoord" in, "TexCoord" out.
extern const char* const kQuadVertexShader;

// A linked program of the quad's vertex shader and `fragmentShader`, its attributes bound at
// the places above; 0 when a shader or the link fails. A compiler or linker that says anything
// at all, even a warning, counts as a failure, and what it said goes to standard error.
GLuint linkQuadProgram(const GlFunctions& gl, const char* fragmentShader);

// `count` textures sampled linearly and clamped at their edges (no tiling at a picture's border).
void makePlaneTextures(const GlFunctions& gl, GLsizei count, GLuint* textures);

}  // namespace lorvane
