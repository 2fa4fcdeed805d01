// CCShaderCache: the shared table of shader programs by key.
//
// Holds one CCGLProgram for each of "ShaderPositionColor", "ShaderPosition_uColor" and
// "ShaderPositionTextureColor", made on first use and kept until purgeSharedShaderCache().
// Main thread only.
#pragma once

#include <map>
#include <string>

#include "CCGLProgram.h"

namespace fw {

class CCShaderCache : public CCObject {
public:
    static CCShaderCache* sharedShaderCache();
    /// Drops the shared cache; programs handed out before are released with it.
    static void purgeSharedShaderCache();

    /// The program of that key, or null for a key the renderer does not know.
    CCGLProgram* programForKey(const char* key);

    ~CCShaderCache() override;

private:
    CCShaderCache();

    std::map<std::string, CCGLProgram*> m_programs;
};

}  // namespace fw
