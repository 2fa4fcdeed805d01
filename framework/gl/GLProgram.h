// GLProgram: one compiled and linked GL shader program of the renderer, with the locations of the
// uniforms every program may have. Owned by GLRenderer, used on the thread that owns the context.
// Internal to framework/gl.
#pragma once

#include <string>

#include "framework/gl/GLFunctions.h"

namespace fw {

class GLProgram {
public:
    /// Attribute slots, bound before linking so every program shares one vertex layout.
    enum Attribute : GLuint { kAttribPosition = 0, kAttribColor = 1, kAttribTexCoord = 2 };

    /// Compiles and links, for GLSL ES when `es`; throws std::runtime_error with the driver's log.
    GLProgram(const GLFunctions& gl, std::string key, const char* vertexSource, const char* fragmentSource,
              bool es);
    ~GLProgram();
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    const std::string& key() const { return key_; }
    GLuint id() const { return id_; }
    /// -1 for a uniform the program does not have.
    GLint mvpLocation() const { return mvp_; }
    GLint pointSizeLocation() const { return pointSize_; }
    GLint textureLocation() const { return texture_; }
    GLint roundPointsLocation() const { return roundPoints_; }

private:
    const GLFunctions& gl_;
    std::string key_;
    GLuint id_ = 0;
    GLint mvp_ = -1, pointSize_ = -1, texture_ = -1, roundPoints_ = -1;
};

}  // namespace fw
