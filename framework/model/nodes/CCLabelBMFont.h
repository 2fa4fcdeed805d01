// CCLabelBMFont: text drawn with glyphs of an AngelCode bitmap font.
//
// Layout happens on the CPU, so the content size is known without GL: each line is as wide as
// the sum of its advances (with kerning), or as far as its rightmost glyph reaches when that is
// further; the content width is the widest line, the height the number of lines times the font's
// line height (empty text: zero size). A character the font lacks is drawn as the font's mark for
// one (the glyph of id -1), so a text of such characters is never an empty label.
// A width > 0 wraps at spaces (or anywhere, with setLineBreakWithoutSpace). Alignment places
// each line within the content width. imageOffset shifts every glyph's rectangle in the page image.
#pragma once

#include <string>
#include <vector>

#include "framework/model/base/ccTypes.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCNodeRGBA.h"

namespace fw {

class CCBMFontConfiguration;
class CCTexture2D;

/// Width meaning "no wrapping".
constexpr float kCCLabelAutomaticWidth = -1.f;

class CCLabelBMFont : public CCNodeRGBA, public CCLabelProtocol {
public:
    CCLabelBMFont();
    ~CCLabelBMFont() override;

    // --- Creation (nullptr when the font cannot be loaded) ---
    static CCLabelBMFont* create();
    static CCLabelBMFont* create(const char* str, const char* fntFile);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width,
                                 CCTextAlignment alignment);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                 CCPoint imageOffset);
    bool init() override;
    virtual bool initWithString(const char* str, const char* fntFile, float width = kCCLabelAutomaticWidth,
                                CCTextAlignment alignment = kCCTextAlignmentLeft,
                                CCPoint imageOffset = CCPointZero);

    // --- Text and layout ---
    void setString(const char* label) override;
    std::vector<float> const& getCaretStops() override { return m_caretStops; }
    const char* getString() override { return m_sText.c_str(); }
    virtual void setAlignment(CCTextAlignment alignment);
    virtual void setWidth(float width);
    float getWidth() const { return m_fWidth; }
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    const char* getFntFile() const { return m_sFntFile.c_str(); }

    // --- Look ---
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

    /// Glyph quads as laid out: node space, white, by page texture (for drawing and tests).
    struct Glyph {
        CCTexture2D* texture;
        CCRect rect;    ///< node space
        CCRect source;  ///< texture rectangle, pixels from the top-left
    };
    const std::vector<Glyph>& getGlyphs() const { return m_glyphs; }

    void draw() override;

private:
    bool loadFont(const char* fntFile);
    void updateLabel();

    std::string m_sText;
    std::vector<float> m_caretStops{0.f};
    std::string m_sFntFile;
    CCBMFontConfiguration* m_pConfiguration = nullptr;
    std::vector<CCTexture2D*> m_pages;  // retained, indexed by page id
    float m_fWidth = kCCLabelAutomaticWidth;
    CCTextAlignment m_eAlignment = kCCTextAlignmentLeft;
    CCPoint m_tImageOffset;
    bool m_bLineBreakWithoutSpaces = false;
    bool m_bOpacityModifyRGB = true;
    ccBlendFunc m_sBlendFunc = kCCBlendFuncDefault;
    std::vector<Glyph> m_glyphs;
};

}  // namespace fw
