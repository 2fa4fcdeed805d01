/*
 * Builds one GL program from a vertex and a fragment source, then looks up its uniform locations
 * once for later drawing. Compile and link failures become exceptions carrying the driver's log.
 * The destructor deletes the program through the same function table, so the table and the context
 * must still be usable then.
 */
#include "framework/gl/GLProgram.h"

#include <stdexcept>
#include <vector>

namespace fw {

namespace {

// GLSL 1.20 and GLSL ES 1.00 share the dialect of our shaders (gl_PointCoord needs 1.20); only ES
// wants a default precision.
const char* const kDesktopPrologue = "#version 120\n";
// ES fragment shaders have no default float precision, so one must be declared before any float is
// used.
const char* const kEsPrologue = "#version 100\nprecision mediump float;\n";

GLuint compile(const GLFunctions& gl, GLenum type, const char* source, const std::string& key, bool es) {
    GLuint shader = gl.CreateShader(type);
    // GL joins the two strings into one source. The prologue goes first because #version must
    // precede everything but comments and blank space.
    const char* parts[2] = {es ? kEsPrologue : kDesktopPrologue, source};
    gl.ShaderSource(shader, 2, parts, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // Keeps at least one zero byte, so log.data() is a valid empty string when the driver
        // reports no log.
        std::vector<char> log(size_t(length > 0 ? length : 1), '\0');
        gl.GetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
        gl.DeleteShader(shader);
        throw std::runtime_error("shader of " + key + " does not compile: " + log.data());
    }
    return shader;
}

}  // namespace

GLProgram::GLProgram(const GLFunctions& gl, std::string key, const char* vertexSource,
                     const char* fragmentSource, bool es)
    : gl_(gl), key_(std::move(key)) {
    GLuint vs = compile(gl_, GL_VERTEX_SHADER, vertexSource, key_, es);
    GLuint fs = 0;
    try {
        fs = compile(gl_, GL_FRAGMENT_SHADER, fragmentSource, key_, es);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the vertex shader has to be
        // deleted here.
        gl_.DeleteShader(vs);
        throw;
    }
    id_ = gl_.CreateProgram();
    gl_.AttachShader(id_, vs);
    gl_.AttachShader(id_, fs);
    // Bindings take effect only at the next link, so they must come before LinkProgram. Fixed
    // indices let the same vertex attribute setup serve different programs.
    gl_.BindAttribLocation(id_, kAttribPosition, "a_position");
    gl_.BindAttribLocation(id_, kAttribColor, "a_color");
    gl_.BindAttribLocation(id_, kAttribTexCoord, "a_texCoord");
    gl_.LinkProgram(id_);
    // The program keeps what it needs; the shader objects go once it is linked.
    gl_.DeleteShader(vs);
    gl_.DeleteShader(fs);
    GLint ok = GL_FALSE;
    gl_.GetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        gl_.GetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(size_t(length > 0 ? length : 1), '\0');
        gl_.GetProgramInfoLog(id_, GLsizei(log.size()), nullptr, log.data());
        gl_.DeleteProgram(id_);
        throw std::runtime_error("program " + key_ + " does not link: " + log.data());
    }
    // A name the linked program does not use gives -1, which GL ignores when a uniform is set.
    mvp_ = gl_.GetUniformLocation(id_, "u_MVPMatrix");
    pointSize_ = gl_.GetUniformLocation(id_, "u_pointSize");
    texture_ = gl_.GetUniformLocation(id_, "u_texture");
    roundPoints_ = gl_.GetUniformLocation(id_, "u_roundPoints");
}

GLProgram::~GLProgram() {
    if (id_) gl_.DeleteProgram(id_);
}

}  // namespace fw
