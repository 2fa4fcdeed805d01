/*
 * Builds a fixed set of programs on the first request and hands out the table's own pointers,
 * which the destructor releases.
 */
#include "CCShaderCache.h"

#include "Renderer.h"

namespace fw {

namespace {

CCShaderCache* s_shared = nullptr;

}  // namespace

CCShaderCache* CCShaderCache::sharedShaderCache() {
    if (!s_shared) s_shared = new CCShaderCache();
    return s_shared;
}

void CCShaderCache::purgeSharedShaderCache() {
    if (s_shared) s_shared->release();
    s_shared = nullptr;
}

CCShaderCache::CCShaderCache() {
    for (const char* key : {kCCShader_PositionColor, kCCShader_Position_uColor, kCCShader_PositionTextureColor})
        m_programs[key] = new CCGLProgram(key);
}

CCShaderCache::~CCShaderCache() {
    for (auto& entry : m_programs) entry.second->release();
}

CCGLProgram* CCShaderCache::programForKey(const char* key) {
    if (!key) return nullptr;
    // Uses find because operator[] would insert a null entry for an unknown key, and the
    // destructor calls release() on every entry.
    auto it = m_programs.find(key);
    return it == m_programs.end() ? nullptr : it->second;
}

}  // namespace fw
