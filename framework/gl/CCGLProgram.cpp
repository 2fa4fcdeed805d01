/*
 * Turns the program calls of draw() code into state changes on the current Renderer and makes no
 * GL call itself. The key alone decides which uniforms a program has.
 */
#include "CCGLProgram.h"

#include <cstring>

#include "Renderer.h"

namespace fw {

CCGLProgram::CCGLProgram(std::string key) : m_key(std::move(key)) {}

bool CCGLProgram::hasUniformColor() const { return m_key == kCCShader_Position_uColor; }

void CCGLProgram::use() { Renderer::current()->setProgram(m_key); }

void CCGLProgram::setUniformsForBuiltins() {}

int CCGLProgram::getUniformLocationForName(const char* name) const {
    if (!name || !hasUniformColor()) return -1;
    if (std::strcmp(name, "u_color") == 0) return kUniformColor;
    if (std::strcmp(name, "u_pointSize") == 0) return kUniformPointSize;
    return -1;
}

void CCGLProgram::setUniformLocationWith4fv(int location, const float* values, unsigned int numberOfArrays) {
    // Location 0 is a real location here, so a 0 passed to a program without uniforms would get
    // past the first test; the key test stops it from changing the renderer's colour.
    if (location != kUniformColor || !hasUniformColor() || !values || numberOfArrays == 0) return;
    Renderer::current()->setUniformColor(ccColor4F{values[0], values[1], values[2], values[3]});
}

void CCGLProgram::setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4) {
    const float values[4] = {f1, f2, f3, f4};
    setUniformLocationWith4fv(location, values, 1);
}

void CCGLProgram::setUniformLocationWith1f(int location, float f1) {
    if (location != kUniformPointSize || !hasUniformColor()) return;
    Renderer::current()->setPointSize(f1);
}

}  // namespace fw
