// CCLabelTTF: text rasterised with FreeType into the sprite's own texture.
//
// Font names map to files: "Arial" and any other family name to DejaVu Sans (a name containing
// "Bold" to DejaVu Sans Bold), looked up through CCFileUtils and then in the system's DejaVu
// folder; a name ending in ".ttf" is a file looked up through CCFileUtils. The text is white
// coverage; the sprite's colour tints it. With dimensions (w, 0) lines wrap at w and the height
// fits the text; with (w, h) the text is placed in that box by the alignments; with (0, 0) the
// size fits the text. A character the face lacks is drawn as the face's shape for one (a box in
// DejaVu), or as a drawn box where that shape is blank. Measuring and rasterising need no GL. Main
// thread only.
#pragma once

#include <string>
#include <vector>

#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCSprite.h"

namespace fw {

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    CCLabelTTF();
    ~CCLabelTTF() override;

    // --- Creation ---
    static CCLabelTTF* create();
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize,
                              const CCSize& dimensions, CCTextAlignment hAlignment);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize,
                              const CCSize& dimensions, CCTextAlignment hAlignment,
                              CCVerticalTextAlignment vAlignment);
    bool init() override;
    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);

    // --- Text and layout ---
    void setString(const char* label) override;
    std::vector<float> const& getCaretStops() override { return m_caretStops; }
    const char* getString() override { return m_string.c_str(); }
    const char* getFontName() const { return m_fontName.c_str(); }
    float getFontSize() const { return m_fFontSize; }

    /// The font file the name maps to, or "" when none is found.
    static std::string fontFileForName(const std::string& fontName);

    void draw() override;

private:
    void updateTexture();

    std::string m_string;
    std::vector<float> m_caretStops{0.f};
    std::string m_fontName = "Arial";
    float m_fFontSize = 12.f;
    CCSize m_tDimensions;
    CCTextAlignment m_hAlignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment m_vAlignment = kCCVerticalTextAlignmentTop;
};

}  // namespace fw
