// GLFunctions: the table of OpenGL entry points the renderer calls, loaded through the platform's
// proc-address function (SDL_GL_GetProcAddress, eglGetProcAddress), so fw_gl links no GL library and
// runs on whatever driver made the context. Internal to framework/gl.
#pragma once

#define GL_GLEXT_PROTOTYPES 1  // declarations only, for the decltype below; never called directly
#include <GL/gl.h>
#include <GL/glext.h>

namespace fw {

/// Looks up one GL entry point by name; null when the driver has none.
using GLProcLoader = void* (*)(const char* name);

// clang-format off
// Entry points every context must have (GL 2.1 and GLES 2 both provide them).
#define FW_GL_REQUIRED_FUNCTIONS(X) \
    X(ActiveTexture) X(AttachShader) X(BindAttribLocation) X(BindBuffer) X(BindTexture) \
    X(BlendFunc) X(BufferData) X(Clear) X(ClearColor) X(CompileShader) X(CreateProgram) \
    X(CreateShader) X(CullFace) X(DeleteBuffers) X(DeleteProgram) X(DeleteShader) X(DeleteTextures) \
    X(Disable) X(DisableVertexAttribArray) X(DrawArrays) X(Enable) X(EnableVertexAttribArray) \
    X(Finish) X(Flush) X(FrontFace) X(GenBuffers) X(GenTextures) X(GetError) X(GetIntegerv) \
    X(GetProgramInfoLog) X(GetProgramiv) X(GetShaderInfoLog) X(GetShaderiv) X(GetString) \
    X(GetUniformLocation) X(Hint) X(LineWidth) X(LinkProgram) X(PixelStorei) X(ReadPixels) \
    X(Scissor) X(ShaderSource) X(TexImage2D) X(TexParameteri) X(Uniform1f) X(Uniform1i) \
    X(UniformMatrix4fv) X(UseProgram) X(VertexAttribPointer) X(Viewport)

// Entry points a context may lack; the renderer does without them. ReadBuffer is desktop-only; the
// framebuffer objects (GL 3.0, GLES 2) keep the picture between frames, and BlitFramebuffer (GL 3.0,
// GLES 3) copies it to the window faster than drawing it does.
#define FW_GL_OPTIONAL_FUNCTIONS(X) \
    X(ReadBuffer) X(GenFramebuffers) X(BindFramebuffer) X(FramebufferTexture2D) \
    X(CheckFramebufferStatus) X(DeleteFramebuffers) X(BlitFramebuffer)
// clang-format on

struct GLFunctions {
#define FW_GL_MEMBER(name) decltype(&::gl##name) name = nullptr;
    FW_GL_REQUIRED_FUNCTIONS(FW_GL_MEMBER)
    FW_GL_OPTIONAL_FUNCTIONS(FW_GL_MEMBER)
#undef FW_GL_MEMBER

    /// Fills the table; throws std::runtime_error naming the first required entry point missing.
    void load(GLProcLoader loader);
};

}  // namespace fw
