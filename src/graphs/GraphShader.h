// GraphShader: the per-vertex-colour shader program a graph class draws its filled shapes with.
//
// Each graph class keeps one in a file static: the program "ShaderPositionColor" and the locations
// of its "u_color" and "u_pointSize", looked up by the first instance's init. GUI thread only.
#pragma once

namespace fw {
class CCGLProgram;
}

class GraphShader {
public:
    /// Looks the program and its uniforms up, the first time only.
    void lookUp();
    /// Makes the program current with straight-alpha blending (SrcAlpha, OneMinusSrcAlpha), for the
    /// shapes drawn next.
    void use();

    bool initialized = false;
    fw::CCGLProgram* program = nullptr;  ///< the shader cache's; not owned
    int colorLocation = -1;
    int pointSizeLocation = -1;
};
