// CCTextureCache: textures by file name, decoded once and shared.
//
// addImage() looks the name up through CCFileUtils, decodes the PNG and keeps the texture under
// its full path; a file that cannot be read or decoded gives nullptr (and is tried again next
// time). Main thread only.
#pragma once

#include <map>
#include <string>

#include "framework/model/base/CCObject.h"

namespace fw {

class CCImage;
class CCTexture2D;

class CCTextureCache : public CCObject {
public:
    static CCTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();
    ~CCTextureCache() override;

    /// The texture of a PNG file (cached); nullptr when it cannot be loaded.
    CCTexture2D* addImage(const char* fileName);
    /// Caches a decoded image under key; returns the (existing or new) texture.
    CCTexture2D* addUIImage(CCImage* image, const char* key);
    CCTexture2D* textureForKey(const char* key);
    void removeTexture(CCTexture2D* texture);
    void removeAllTextures();

private:
    CCTextureCache() = default;
    std::map<std::string, CCTexture2D*> m_textures;  // retained
};

}  // namespace fw
