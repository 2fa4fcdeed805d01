// CCSpriteFrame: a texture and the rectangle of it that a sprite shows (one animation frame).
#pragma once

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/CCObject.h"

namespace fw {

class CCTexture2D;

class CCSpriteFrame : public CCObject {
public:
    ~CCSpriteFrame() override;
    /// The rectangle of a PNG file (loaded through the texture cache); nullptr when it cannot be loaded.
    static CCSpriteFrame* create(const char* fileName, const CCRect& rect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    bool initWithTexture(CCTexture2D* texture, const CCRect& rect);

    CCTexture2D* getTexture() { return m_pTexture; }
    void setTexture(CCTexture2D* texture);
    /// In points, origin at the texture's top-left.
    const CCRect& getRect() const { return m_obRect; }
    void setRect(const CCRect& rect) { m_obRect = rect; }
    const CCSize& getOriginalSize() const { return m_obRect.size; }

private:
    CCTexture2D* m_pTexture = nullptr;
    CCRect m_obRect;
};

}  // namespace fw
