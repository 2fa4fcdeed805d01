// CCShaderCache: the shared programs by key.
#pragma once

#include <map>
#include <string>

namespace fw {

class CCGLProgram;

class CCShaderCache {
public:
    static CCShaderCache* sharedShaderCache();
    /// The program of a known key ("ShaderPositionColor", "ShaderPosition_uColor",
    /// "ShaderPositionTextureColor"); nullptr for any other.
    CCGLProgram* programForKey(const char* key);

private:
    CCShaderCache();
    ~CCShaderCache();
    std::map<std::string, CCGLProgram*> m_programs;  // retained
};

}  // namespace fw
