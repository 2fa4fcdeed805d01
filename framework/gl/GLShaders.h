// The GLSL sources of the renderer's programs, one pair per program key. Internal to framework/gl.
// Written in the dialect GLSL 1.20 and GLSL ES 1.00 share; GLProgram adds the version line.
#pragma once

namespace fw {
namespace shaders {

// "ShaderPositionColor": one colour per vertex. Untextured draws of every program key run on it, since
// the renderer resolves "u_color" into the vertex colours.
inline const char* const kPositionColorVertex = R"(
uniform mat4 u_MVPMatrix;
uniform float u_pointSize;
attribute vec2 a_position;
attribute vec4 a_color;
varying vec4 v_color;
void main() {
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
    gl_PointSize = u_pointSize;
    v_color = a_color;
}
)";
inline const char* const kPositionColorFragment = R"(
uniform float u_roundPoints;
varying vec4 v_color;
void main() {
    if (u_roundPoints > 0.5 && length(gl_PointCoord - vec2(0.5)) > 0.5) discard;
    gl_FragColor = v_color;
}
)";

// "ShaderPositionTextureColor": sprites and glyphs; premultiplied texels tinted by the vertex colour.
inline const char* const kPositionTextureColorVertex = R"(
uniform mat4 u_MVPMatrix;
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";
inline const char* const kPositionTextureColorFragment = R"(
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

}  // namespace shaders
}  // namespace fw
