#include "GraphShader.h"

#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "ccGLState.h"

void GraphShader::lookUp() {
    if (initialized) return;
    program = fw::CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor");
    if (program) {
        colorLocation = program->getUniformLocationForName("u_color");
        pointSizeLocation = program->getUniformLocationForName("u_pointSize");
    }
    initialized = true;
}

void GraphShader::use() {
    if (program) {
        program->use();
        program->setUniformsForBuiltins();
    }
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
}
