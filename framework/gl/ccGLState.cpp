/*
 * Turns GL-style state and draw calls into calls on the current Renderer. The state setters pass
 * their argument straight on and keep nothing here. The array draws go through one of two helpers,
 * depending on whether the caller gives one colour per vertex. Each function looks the Renderer up
 * afresh and uses it unchecked, so one must be current before any call.
 */
#include "framework/gl/ccGLState.h"

#include <vector>

#include "framework/render/Renderer.h"

namespace fw {

namespace {

// Takes the colour from the renderer at the moment of the call, so a uniform colour has to be set
// before the draw it is meant for.
void drawUniform(Primitive type, const CCPoint* vertices, unsigned int count) {
    Renderer* r = Renderer::current();
    r->drawPrimitives(type, vertices, count, r->uniformColor());
}

// Widens the byte colours to floats in a buffer that is freed on return; `colors` must hold at
// least `count` entries.
void drawColored(Primitive type, const CCPoint* vertices, const ccColor4B* colors, unsigned int count) {
    std::vector<ccColor4F> floats(count);
    for (unsigned int i = 0; i < count; ++i) floats[i] = ccc4FFromccc4B(colors[i]);
    Renderer::current()->drawPrimitives(type, vertices, floats.data(), count);
}

}  // namespace

void ccGLBlendFunc(BlendFactor src, BlendFactor dst) {
    Renderer::current()->setBlendFunc(src, dst);
}

// Sets a fixed pair; the factors in force before the last ccGLBlendFunc are not remembered or
// restored.
void ccGLBlendResetToCache() {
    Renderer::current()->setBlendFunc(kCCBlendFuncDefault);
}

void ccGLEnableLineSmooth(bool on) {
    Renderer::current()->setLineSmooth(on);
}

void ccGLEnablePointSmooth(bool on) {
    Renderer::current()->setPointSmooth(on);
}

void ccGLEnableCullFace(bool on) {
    Renderer::current()->setCullFace(on);
}

void ccGLLineWidth(float width) {
    Renderer::current()->setLineWidth(width);
}

void ccGLDrawTriangleStrip(const CCPoint* vertices, unsigned int count) {
    drawUniform(Primitive::TriangleStrip, vertices, count);
}

void ccGLDrawTriangleStrip(const CCPoint* vertices, const ccColor4B* colors, unsigned int count) {
    drawColored(Primitive::TriangleStrip, vertices, colors, count);
}

void ccGLDrawTriangleFan(const CCPoint* vertices, unsigned int count) {
    drawUniform(Primitive::TriangleFan, vertices, count);
}

void ccGLDrawTriangleFan(const CCPoint* vertices, const ccColor4B* colors, unsigned int count) {
    drawColored(Primitive::TriangleFan, vertices, colors, count);
}

void ccGLDrawLineStrip(const CCPoint* vertices, unsigned int count) {
    drawUniform(Primitive::LineStrip, vertices, count);
}

void ccGLDrawLineStrip(const CCPoint* vertices, const ccColor4B* colors, unsigned int count) {
    drawColored(Primitive::LineStrip, vertices, colors, count);
}

void ccGLDrawLines(const CCPoint* vertices, unsigned int count) {
    drawUniform(Primitive::Lines, vertices, count);
}

void ccGLDrawLines(const CCPoint* vertices, const ccColor4B* colors, unsigned int count) {
    drawColored(Primitive::Lines, vertices, colors, count);
}

}  // namespace fw
