/*
 * Fills the table by expanding the header's two name lists, so a name added there is loaded
 * without a change here.
 */
#include "framework/gl/GLFunctions.h"

#include <stdexcept>
#include <string>

namespace fw {

void GLFunctions::load(GLProcLoader loader) {
    if (!loader) throw std::runtime_error("no GL loader");
#define FW_GL_LOAD_REQUIRED(name)                                \
    name = reinterpret_cast<decltype(name)>(loader("gl" #name)); \
    if (!name) throw std::runtime_error(std::string("GL entry point missing: gl") + #name);
// A missing optional entry stays null, so callers must test it before use.
#define FW_GL_LOAD_OPTIONAL(name) name = reinterpret_cast<decltype(name)>(loader("gl" #name));
    FW_GL_REQUIRED_FUNCTIONS(FW_GL_LOAD_REQUIRED)
    FW_GL_OPTIONAL_FUNCTIONS(FW_GL_LOAD_OPTIONAL)
#undef FW_GL_LOAD_REQUIRED
#undef FW_GL_LOAD_OPTIONAL
}

}  // namespace fw
