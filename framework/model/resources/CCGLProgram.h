// CCGLProgram: a shader program as nodes see it: a key and the uniforms they set.
//
// Outside the GL backend a program is only its key ("ShaderPositionColor",
// "ShaderPosition_uColor", ...) and the values of the two uniforms the code sets, "u_color" and
// "u_pointSize". Only "ShaderPosition_uColor" has those uniforms; the other programs find no
// location for them, as a GL program finds none for a uniform it lacks. use() hands the key and
// those values to the current Renderer; the renderer applies the node's transform itself. Main
// thread only.
#pragma once

#include <string>

#include "framework/model/base/CCObject.h"
#include "framework/model/base/ccTypes.h"

namespace fw {

class CCGLProgram : public CCObject {
public:
    explicit CCGLProgram(const std::string& key) : m_key(key) {}

    /// On "ShaderPosition_uColor": 0 for "u_color", 1 for "u_pointSize"; -1 for any other name or
    /// program.
    int getUniformLocationForName(const char* name) const;
    /// Sets "u_color" from four floats (count is 1); other locations, and programs without the
    /// uniform, are ignored.
    void setUniformLocationWith4fv(int location, const float* values, unsigned int count);
    void setUniformLocationWith4f(int location, float r, float g, float b, float a);
    /// Sets "u_pointSize"; other locations, and programs without the uniform, are ignored.
    void setUniformLocationWith1f(int location, float value);
    /// Makes this the renderer's program, with its "u_color" and (when set) "u_pointSize".
    void use();
    /// Nothing to do: the renderer applies the current transform to every vertex.
    void setUniformsForBuiltins() {}

private:
    std::string m_key;
    ccColor4F m_color{1.f, 1.f, 1.f, 1.f};
    float m_pointSize = 1.f;
    bool m_hasPointSize = false;
};

}  // namespace fw
