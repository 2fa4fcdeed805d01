/*
 * Caches one shared shader program with its uniform locations and makes it current for blended
 * drawing.
 */
#include "graphs/GraphShader.h"

#include "framework/gl/ccGLState.h"
#include "framework/model/resources/CCGLProgram.h"
#include "framework/model/resources/CCShaderCache.h"

void GraphShader::lookUp() {
    if (initialized) return;
    program = fw::CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor");
    if (program) {
        colorLocation = program->getUniformLocationForName("u_color");
        pointSizeLocation = program->getUniformLocationForName("u_pointSize");
    }
    // Set even when the program was not found, so a failed lookup is not repeated and use() then
    // just sets blending.
    initialized = true;
}

void GraphShader::use() {
    if (program) {
        program->use();
        program->setUniformsForBuiltins();
    }
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
}
