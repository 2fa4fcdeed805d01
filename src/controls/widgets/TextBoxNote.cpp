#include "controls/widgets/TextBoxNote.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelTTF.h"

using namespace fw;

namespace {

constexpr ccColor3B kNoteColour{120, 30, 30};
constexpr float kNoteFontSize = 14.f;
constexpr float kNotePadding = 4.f;
constexpr float kNoteGap = 2.f;

}  // namespace

TextBoxNote* TextBoxNote::create() {
    return ccCreate<TextBoxNote>([](TextBoxNote* note) { return note->initNote(); });
}

bool TextBoxNote::initNote() {
    if (!CCSprite::init()) return false;
    CCLabelTTF* label = CCLabelTTF::create("", "Arial", kNoteFontSize, CCSizeZero, kCCTextAlignmentLeft);
    if (!label) return false;
    setColor(kNoteColour);
    setAnchorPoint(CCPointZero);
    label->setAnchorPoint(CCPointZero);
    label->setPosition(CCPoint(kNotePadding, kNotePadding / 2));
    addChild(label);
    m_label = label;
    m_text = label;
    return true;
}

void TextBoxNote::show(std::string const& reason, CCSize boxSize, float boxBottom) {
    m_text->setString(reason.c_str());
    const CCSize text = m_label->getContentSize();
    const CCSize band(text.width + 2 * kNotePadding, text.height + kNotePadding);
    setTextureRect(CCRect(0.f, 0.f, band.width, band.height));
    // Below the box where the screen has room for it, else above.
    const bool below = boxBottom - kNoteGap - band.height >= 0.f;
    setPosition(CCPoint(0.f, below ? -kNoteGap - band.height : boxSize.height + kNoteGap));
    setVisible(true);
}
