// CCScale9Sprite: an image cut into a 3 x 3 grid whose corners keep their size while the edges and
// the centre stretch to fill the content size (button and panel backgrounds, meter bars).
//
// The cap insets name the centre cell of the grid, in points from the image rectangle's top-left
// corner; CCRectZero means the centre third. A cap rectangle that runs past the image is cut to
// it. When the content is smaller than the two caps of an axis together, the caps shrink in
// proportion and the centre vanishes, so the image is never drawn inverted. The pieces are drawn as
// textured quads tinted by the displayed colour and opacity. Anchor (0.5, 0.5). Main thread only.
#pragma once

#include <vector>

#include "framework/model/base/ccTypes.h"
#include "framework/model/nodes/CCNodeRGBA.h"

namespace fw {

class CCTexture2D;

namespace extension {

class CCScale9Sprite : public CCNodeRGBA {
public:
    CCScale9Sprite();
    ~CCScale9Sprite() override;

    // --- Creation (autoreleased; nullptr when the image cannot be loaded) ---
    /// An empty sprite that draws nothing.
    static CCScale9Sprite* create();
    /// The whole image, centre third stretching.
    static CCScale9Sprite* create(const char* file);
    /// A rectangle of the image (points, from its top-left corner) with cap insets.
    static CCScale9Sprite* create(const char* file, const CCRect& rect, const CCRect& capInsets);
    bool init() override;
    virtual bool initWithFile(const char* file);
    virtual bool initWithFile(const char* file, const CCRect& rect, const CCRect& capInsets);
    /// The rectangle CCRectZero means the whole texture; texture may be null (draws nothing).
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect, const CCRect& capInsets);

    // --- Size ---
    /// Sets the content size (the size the sprite is drawn at) and remembers it as preferred.
    virtual void setPreferredSize(const CCSize& size);
    virtual CCSize getPreferredSize() { return m_preferredSize; }
    /// The image rectangle's size.
    const CCSize& getOriginalSize() const { return m_originalSize; }
    /// The centre cell as given (CCRectZero for the centre third).
    virtual void setCapInsets(const CCRect& capInsets);

    // --- Look ---
    CCTexture2D* getTexture() { return m_pTexture; }
    void setOpacityModifyRGB(bool value) override {
        m_bOpacityModifyRGB = value;
        setNeedsRedraw();
    }
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }
    void setBlendFunc(const ccBlendFunc& blend) {
        m_sBlendFunc = blend;
        setNeedsRedraw();
    }
    const ccBlendFunc& getBlendFunc() const { return m_sBlendFunc; }
    /// The non-empty pieces as drawn, in node space, bottom row first, left to right.
    std::vector<ccV2F_C4B_T2F_Quad> getQuads();

    void draw() override;

private:
    /// Writes the pieces getQuads() returns; their count.
    size_t fillQuads(ccV2F_C4B_T2F_Quad quads[9]);

    CCTexture2D* m_pTexture = nullptr;
    CCRect m_imageRect;
    CCRect m_capInsets;
    CCSize m_originalSize;
    CCSize m_preferredSize;
    bool m_bOpacityModifyRGB = true;
    ccBlendFunc m_sBlendFunc = kCCBlendFuncDefault;
};

}  // namespace extension
}  // namespace fw
