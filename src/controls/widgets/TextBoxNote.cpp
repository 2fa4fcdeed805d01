#include "controls/widgets/TextBoxNote.h"

#include <algorithm>

#include "controls/widgets/ClearPlacement.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCLabelTTF.h"
#include "framework/model/runtime/CCDirector.h"

using namespace fw;

namespace {

constexpr ccColor3B kNoteColour{120, 30, 30};
constexpr float kNoteFontSize = 14.f;  // of a TTF box's note
constexpr float kNotePadding = 4.f;
constexpr float kNoteGap = 2.f;
// A room narrower than this still gets a note this wide: a word per line is the least it shows.
constexpr float kNarrowestNote = 60.f;
// The narrowest column a note wraps to in search of a free place: a few words a line still read.
constexpr float kNarrowestColumn = 200.f;

}  // namespace

TextBoxNote* TextBoxNote::create(std::string const& fntFile, std::string const& ttfFont) {
    return ccCreate<TextBoxNote>([&](TextBoxNote* note) { return note->initNote(fntFile, ttfFont); });
}

bool TextBoxNote::initNote(std::string const& fntFile, std::string const& ttfFont) {
    if (!CCSprite::init()) return false;
    m_ttfFont = ttfFont.empty() ? "Arial" : ttfFont;
    if (!fntFile.empty()) {
        // The small font every screen writes its texts in; the box's own where that one is missing.
        CCLabelBMFont* label = CCLabelBMFont::create("", nsGuiSpecification::FONT_TYPE,
                                                     kCCLabelAutomaticWidth, kCCTextAlignmentLeft);
        if (!label)
            label = CCLabelBMFont::create("", fntFile.c_str(), kCCLabelAutomaticWidth, kCCTextAlignmentLeft);
        if (label) {
            label->setLineBreakWithoutSpace(true);
            m_label = label;
            m_text = label;
            m_bitmap = true;
        }
    }
    if (!m_label) {
        CCLabelTTF* label =
            CCLabelTTF::create("", m_ttfFont.c_str(), kNoteFontSize, CCSizeZero, kCCTextAlignmentLeft);
        if (!label) return false;
        m_label = label;
        m_text = label;
    }
    setColor(kNoteColour);
    setAnchorPoint(CCPointZero);
    m_label->setAnchorPoint(CCPointZero);
    m_label->setPosition(CCPoint(kNotePadding, kNotePadding / 2));
    addChild(m_label);
    return true;
}

void TextBoxNote::layOut(std::string const& reason, float width) {
    if (m_bitmap) {
        auto* label = static_cast<CCLabelBMFont*>(m_label);
        label->setWidth(kCCLabelAutomaticWidth);
        label->setString(reason.c_str());
        if (label->getContentSize().width > width) label->setWidth(width);
        return;
    }
    // A TTF label wraps only as made with a width: one line where it fits, else one made to wrap.
    CCLabelTTF* label = CCLabelTTF::create(reason.c_str(), m_ttfFont.c_str(), kNoteFontSize, CCSizeZero,
                                           kCCTextAlignmentLeft);
    if (label && label->getContentSize().width > width)
        label = CCLabelTTF::create(reason.c_str(), m_ttfFont.c_str(), kNoteFontSize, CCSize(width, 0.f),
                                   kCCTextAlignmentLeft);
    if (!label) return;
    label->setAnchorPoint(CCPointZero);
    label->setPosition(m_label->getPosition());
    m_label->removeFromParent();
    addChild(label);
    m_label = label;
    m_text = label;
}

void TextBoxNote::showBeside(std::string const& reason, CCRect const& worldRoom) {
    CCNode* box = getParent();
    if (!box) return;
    // The owner's room, else the window's.
    CCRect room = worldRoom;
    if (room.size.width <= 0.f || room.size.height <= 0.f) {
        const CCSize window = CCDirector::sharedDirector()->getWinSize();
        room = CCRect(0.f, 0.f, window.width, window.height);
    }
    // Everything else a user reads and touches on the stage, the box's own parts aside.
    show(reason, ClearPlacement::worldFrame(box), room, ClearPlacement::shownFrames(box, {box}),
         ClearPlacement::shownControls(box, {box}));
}

void TextBoxNote::show(std::string const& reason, CCRect const& box, CCRect const& room,
                       std::vector<CCRect> const& others, std::vector<CCRect> const& controls) {
    const auto layout = [&](float width) {
        layOut(reason, std::max(kNarrowestNote, width - 2 * kNotePadding));
        const CCSize text = m_label->getContentSize();
        return CCSize(text.width + 2 * kNotePadding, text.height + kNotePadding);
    };
    const ClearPlacement::Place place = ClearPlacement::place(box, others, room, layout, room.size.width,
                                                              kNarrowestColumn, kNoteGap, controls);
    const CCSize band = layout(place.column);
    setTextureRect(CCRect(0.f, 0.f, band.width, band.height));
    CCNode* parent = getParent();
    setPosition(parent ? parent->convertToNodeSpace(place.frame.origin) : place.frame.origin);
    setVisible(true);
}

void TextBoxNoteSaying::setFonts(std::string const& fntFile, std::string const& ttfFont) {
    m_fntFile = fntFile;
    m_ttfFont = ttfFont;
}

void TextBoxNoteSaying::say(CCNode& box, std::string const& reason, int z) {
    m_reason = reason;
    if (!m_note) {
        m_note = TextBoxNote::create(m_fntFile, m_ttfFont);
        if (m_note) box.addChild(m_note, z);
    }
    if (!m_note) return;
    // A note its owner says elsewhere (a dialog's panel) is not placed: the search for a clear
    // place walks every frame of the stage and costs a frame or more on a crowded screen.
    if (!m_shown) {
        m_note->setVisible(false);
        return;
    }
    // The note stands clear of what the box's neighbours show, so the box keeps its place among
    // them: raised, it would draw over what later covers the screen (a modal shade).
    m_note->showBeside(reason, m_room);
}

void TextBoxNoteSaying::clear() {
    if (m_reason.empty()) return;
    m_reason.clear();
    if (m_note) m_note->setVisible(false);
}

void TextBoxNoteSaying::setShown(bool shown) {
    const bool was = m_shown;
    m_shown = shown;
    if (!m_note) return;
    if (!shown)
        m_note->setVisible(false);
    else if (!was && !m_reason.empty())
        m_note->showBeside(m_reason, m_room);  // placed now, among what shows now
}
