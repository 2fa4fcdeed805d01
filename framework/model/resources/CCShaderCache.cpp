/*
 * Builds one program for each of three keys when the cache is first used, and lends them out from
 * then on. The map owns the reference each was created with and gives it up in the destructor;
 * callers must not release it.
 */
#include "framework/model/resources/CCShaderCache.h"

#include "framework/model/resources/CCGLProgram.h"
#include "framework/render/Renderer.h"

namespace fw {

CCShaderCache* CCShaderCache::sharedShaderCache() {
    static CCShaderCache cache;
    return &cache;
}

CCShaderCache::CCShaderCache() {
    for (const char* key :
         {kCCShader_PositionColor, kCCShader_Position_uColor, kCCShader_PositionTextureColor})
        m_programs[key] = new CCGLProgram(key);
}

CCShaderCache::~CCShaderCache() {
    for (auto& [key, program] : m_programs) program->release();
}

CCGLProgram* CCShaderCache::programForKey(const char* key) {
    if (!key) return nullptr;
    auto it = m_programs.find(key);
    return it == m_programs.end() ? nullptr : it->second;
}

}  // namespace fw
