// The GL state that draw() code sets directly, as framework calls, so that no code outside
// framework/gl needs a GL header. Each call changes the current Renderer's state, which then holds
// for every later primitive in draw order until changed again (a node that leaves the line width at
// 3 makes the next node's lines 3 wide), and the GL backend applies it. Main thread only.
#pragma once

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/ccTypes.h"

namespace fw {

// --- Blending (always enabled) ---
/// Sets the blend factors, e.g. (SrcAlpha, OneMinusSrcAlpha) for straight-alpha colours.
void ccGLBlendFunc(BlendFactor src, BlendFactor dst);
/// Back to the framework's default blending: One, OneMinusSrcAlpha (premultiplied colours).
void ccGLBlendResetToCache();

// --- Smoothing (the nicest quality hint) ---
void ccGLEnableLineSmooth(bool on);
void ccGLEnablePointSmooth(bool on);

// --- Culling of back faces (counter-clockwise triangles face front) ---
void ccGLEnableCullFace(bool on);

// --- Widths, in points ---
void ccGLLineWidth(float width);

// --- Arrays drawn with the program in use (CCGLProgram::use) ---
/// Positions only: every vertex in the program's "u_color" (under "ShaderPosition_uColor").
void ccGLDrawTriangleStrip(const CCPoint* vertices, unsigned int count);
/// Positions with one colour each ("ShaderPositionColor"); "ShaderPosition_uColor" ignores them.
void ccGLDrawTriangleStrip(const CCPoint* vertices, const ccColor4B* colors, unsigned int count);
void ccGLDrawTriangleFan(const CCPoint* vertices, unsigned int count);
void ccGLDrawTriangleFan(const CCPoint* vertices, const ccColor4B* colors, unsigned int count);
void ccGLDrawLineStrip(const CCPoint* vertices, unsigned int count);
void ccGLDrawLineStrip(const CCPoint* vertices, const ccColor4B* colors, unsigned int count);
void ccGLDrawLines(const CCPoint* vertices, unsigned int count);
void ccGLDrawLines(const CCPoint* vertices, const ccColor4B* colors, unsigned int count);

}  // namespace fw
