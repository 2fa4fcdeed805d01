/*
 * Maps keys to textures and owns one reference to each. Images from files are kept under their
 * full path, those added by callers under the key as given. Returned pointers are borrowed: once
 * an entry is removed, a texture lives on only if someone else has retained it.
 */
#include "framework/model/resources/CCTextureCache.h"

#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/resources/CCImage.h"
#include "framework/model/resources/CCTexture2D.h"

namespace fw {

namespace {
CCTextureCache* s_cache = nullptr;
}

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!s_cache) s_cache = new CCTextureCache();
    return s_cache;
}

void CCTextureCache::purgeSharedTextureCache() {
    CC_SAFE_RELEASE_NULL(s_cache);
}

CCTextureCache::~CCTextureCache() {
    removeAllTextures();
}

CCTexture2D* CCTextureCache::addImage(const char* fileName) {
    if (!fileName || !*fileName) return nullptr;
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(fileName);
    auto it = m_textures.find(path);
    // A hit skips reading the file, so a file changed on disk shows only after its texture is
    // removed.
    if (it != m_textures.end()) return it->second;

    CCImage image;
    if (!image.initWithImageFile(path)) return nullptr;
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImage(&image)) {
        texture->release();
        return nullptr;
    }
    m_textures[path] = texture;
    return texture;
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key) {
    if (!image) return nullptr;
    if (key) {
        auto it = m_textures.find(key);
        // The existing texture wins and the new image is ignored; to replace it, remove the old
        // one first.
        if (it != m_textures.end()) return it->second;
    }
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    if (!key) {
        // Without a key no map entry owns the texture, so the creation reference goes to the
        // autorelease pool; the caller must retain it to keep it.
        texture->autorelease();
        return texture;
    }
    m_textures[key] = texture;
    return texture;
}

CCTexture2D* CCTextureCache::textureForKey(const char* key) {
    if (!key) return nullptr;
    auto it = m_textures.find(CCFileUtils::sharedFileUtils()->fullPathForFilename(key));
    // The full path finds textures from addImage; the bare key finds those from addUIImage when
    // the lookup turned the name into a path.
    if (it == m_textures.end()) it = m_textures.find(key);
    return it == m_textures.end() ? nullptr : it->second;
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second == texture) {
            it->second->release();
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void CCTextureCache::removeAllTextures() {
    std::map<std::string, CCTexture2D*> textures;
    // Emptied before the releases, so code run by a texture's destruction finds no entry for one
    // already released.
    textures.swap(m_textures);
    for (auto& [key, texture] : textures) texture->release();
}

}  // namespace fw
