// CCGLProgram: a shader program as draw() code sees it, named by its key.
//
// A facade over the current Renderer: use() selects the program for the following primitives,
// the uniform setters change the renderer's state, and the GL backend runs the real program of that
// key. Two uniforms exist: "u_color" (only on "ShaderPosition_uColor", the colour of every
// primitive drawn with it) and "u_pointSize" (the point size, in points). Looking up any other name,
// or either name on a program that lacks it, returns -1, and setting location -1 does nothing, as in
// GL. Programs belong to CCShaderCache. Main thread only.
#pragma once

#include <string>

#include "CCObject.h"

namespace fw {

class CCGLProgram : public CCObject {
public:
    /// Locations this facade hands out.
    enum UniformLocation { kUniformColor = 0, kUniformPointSize = 1 };

    explicit CCGLProgram(std::string key);

    const std::string& getKey() const { return m_key; }

    /// Makes this the program of the primitives drawn after it.
    void use();
    /// Sets the built-in matrix. Vertices reach the renderer already in world space through the node's
    /// transform, so nothing is left to set; kept because draw() code calls it after use().
    void setUniformsForBuiltins();

    // --- Uniforms ---
    int getUniformLocationForName(const char* name) const;
    /// Sets a vec4 uniform from four floats per array element; only the first element counts.
    void setUniformLocationWith4fv(int location, const float* values, unsigned int numberOfArrays);
    void setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4);
    void setUniformLocationWith1f(int location, float f1);

private:
    bool hasUniformColor() const;

    std::string m_key;
};

}  // namespace fw
