/*
 * Keeps one program's uniform values on the CPU and passes them to the current Renderer. Callers
 * ask for a location, then set a value with it; the value is stored and goes to the renderer at
 * once if this program is in use, otherwise when use() selects it. The location -1 matches neither
 * setter, so setting a uniform the program lacks does nothing.
 */
#include "framework/model/resources/CCGLProgram.h"

#include <cstring>

#include "framework/render/Renderer.h"

namespace fw {

namespace {
constexpr int kLocationColor = 0;
constexpr int kLocationPointSize = 1;

// Of the shared programs only this one declares "u_color" and "u_pointSize".
bool hasColourUniforms(const std::string& key) {
    return key == kCCShader_Position_uColor;
}
}  // namespace

int CCGLProgram::getUniformLocationForName(const char* name) const {
    if (!name || !hasColourUniforms(m_key)) return -1;
    if (std::strcmp(name, "u_color") == 0) return kLocationColor;
    if (std::strcmp(name, "u_pointSize") == 0) return kLocationPointSize;
    return -1;
}

void CCGLProgram::setUniformLocationWith4fv(int location, const float* values, unsigned int count) {
    if (!hasColourUniforms(m_key) || location != kLocationColor || !values || count == 0) return;
    m_color = ccColor4F{values[0], values[1], values[2], values[3]};
    // Setting an idle program must not disturb the colour of the one being drawn with; use() sends
    // the stored value later.
    if (Renderer::current()->state().program == m_key) Renderer::current()->setUniformColor(m_color);
}

void CCGLProgram::setUniformLocationWith4f(int location, float r, float g, float b, float a) {
    const float values[4] = {r, g, b, a};
    setUniformLocationWith4fv(location, values, 1);
}

void CCGLProgram::setUniformLocationWith1f(int location, float value) {
    if (!hasColourUniforms(m_key) || location != kLocationPointSize) return;
    m_pointSize = value;
    m_hasPointSize = true;
    if (Renderer::current()->state().program == m_key) Renderer::current()->setPointSize(value);
}

void CCGLProgram::use() {
    Renderer* renderer = Renderer::current();
    renderer->setProgram(m_key);
    renderer->setUniformColor(m_color);
    // Until a size has been set, the renderer keeps the point size it had.
    if (m_hasPointSize) renderer->setPointSize(m_pointSize);
}

}  // namespace fw
