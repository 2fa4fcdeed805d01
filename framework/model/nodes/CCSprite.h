// CCSprite: a node that shows a rectangle of a texture, tinted by its colour and opacity.
//
// The content size is the texture rectangle's size. Colours are premultiplied by opacity when
// drawn, matching premultiplied textures and the default blend (ONE, ONE_MINUS_SRC_ALPHA). A
// sprite without a texture draws its content rectangle in its colour.
//
// setTexture() rule: when the sprite showed its whole old texture (or had none), the rectangle
// becomes the whole new texture; a sprite cut to part of its texture keeps its rectangle.
#pragma once

#include "framework/model/base/ccTypes.h"
#include "framework/model/nodes/CCNodeRGBA.h"

namespace fw {

class CCSpriteFrame;
class CCTexture2D;

class CCSprite : public CCNodeRGBA {
public:
    CCSprite();
    ~CCSprite() override;

    // --- Creation (autoreleased; nullptr when the image cannot be loaded) ---
    static CCSprite* create();
    static CCSprite* create(const char* fileName);
    static CCSprite* create(const char* fileName, const CCRect& rect);
    static CCSprite* createWithTexture(CCTexture2D* texture);
    static CCSprite* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    bool init() override;
    virtual bool initWithTexture(CCTexture2D* texture);
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    virtual bool initWithFile(const char* fileName);
    virtual bool initWithFile(const char* fileName, const CCRect& rect);
    virtual bool initWithSpriteFrame(CCSpriteFrame* frame);

    // --- Texture ---
    virtual void setTexture(CCTexture2D* texture);
    virtual CCTexture2D* getTexture() { return m_pTexture; }
    /// The part of the texture shown, in points from the texture's top-left; may extend past the
    /// texture for repeating textures. Also sets the content size.
    virtual void setTextureRect(const CCRect& rect);
    const CCRect& getTextureRect() const { return m_obRect; }
    /// Shows a frame: its texture and rectangle.
    virtual void setDisplayFrame(CCSpriteFrame* frame);
    /// The current texture and rectangle as a new (autoreleased) frame.
    virtual CCSpriteFrame* displayFrame();
    virtual bool isFrameDisplayed(CCSpriteFrame* frame);
    void setTexParameters(const ccTexParams& params);

    // --- Look ---
    void setFlipX(bool flip) {
        m_bFlipX = flip;
        setNeedsRedraw();
    }
    void setBlendFunc(const ccBlendFunc& blend) {
        m_sBlendFunc = blend;
        setNeedsRedraw();
    }
    const ccBlendFunc& getBlendFunc() const { return m_sBlendFunc; }
    void setOpacityModifyRGB(bool value) override {
        m_bOpacityModifyRGB = value;
        setNeedsRedraw();
    }
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }
    /// The corners as drawn (node space, colours premultiplied when opacity modifies RGB).
    ccV2F_C4B_T2F_Quad getQuad();

    void draw() override;

protected:
    CCTexture2D* m_pTexture = nullptr;
    CCRect m_obRect;
    bool m_bFlipX = false;
    bool m_bOpacityModifyRGB = true;
    ccBlendFunc m_sBlendFunc = kCCBlendFuncDefault;
};

}  // namespace fw
