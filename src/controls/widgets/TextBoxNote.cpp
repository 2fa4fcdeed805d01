#include "controls/widgets/TextBoxNote.h"

#include <algorithm>

#include "controls/widgets/RZ4TextBox.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCControl.h"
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
    // The owner's room, else the window's; in the box's own space, where the note is placed.
    CCRect room = worldRoom;
    if (room.size.width <= 0.f || room.size.height <= 0.f) {
        const CCSize window = CCDirector::sharedDirector()->getWinSize();
        room = CCRect(0.f, 0.f, window.width, window.height);
    }
    auto local = [box](CCRect const& world) {
        const CCPoint low = box->convertToNodeSpace(world.origin);
        const CCPoint high = box->convertToNodeSpace(CCPoint(world.getMaxX(), world.getMaxY()));
        return CCRect(low.x, low.y, high.x - low.x, high.y - low.y);
    };
    // The boxes and buttons beside the box are what a user reads and touches next.
    std::vector<CCRect> neighbours;
    CCNode* parent = box->getParent();
    if (parent && parent->getChildren()) {
        CCObject* child = nullptr;
        CCARRAY_FOREACH(parent->getChildren(), child) {
            auto* node = dynamic_cast<CCNode*>(child);
            if (!node || node == box || !node->isVisible()) continue;
            if (!dynamic_cast<RZ4TextBox*>(node) && !dynamic_cast<extension::CCControl*>(node)) continue;
            const CCRect frame = node->boundingBox();
            const CCPoint low = parent->convertToWorldSpace(frame.origin);
            const CCPoint high = parent->convertToWorldSpace(CCPoint(frame.getMaxX(), frame.getMaxY()));
            neighbours.push_back(local(CCRect(low.x, low.y, high.x - low.x, high.y - low.y)));
        }
    }
    show(reason, box->getContentSize(), local(room), neighbours);
}

void TextBoxNote::show(std::string const& reason, CCSize boxSize, CCRect room,
                       std::vector<CCRect> const& neighbours) {
    const float textWidth = std::max(kNarrowestNote, room.size.width - 2 * kNotePadding);
    layOut(reason, textWidth);
    const CCSize text = m_label->getContentSize();
    const CCSize band(text.width + 2 * kNotePadding, text.height + kNotePadding);
    setTextureRect(CCRect(0.f, 0.f, band.width, band.height));
    // The first place, of below, above, right and left, that keeps within the room and off the
    // neighbours.
    const float middle = (boxSize.height - band.height) / 2;
    const float sideways = std::max(room.getMinX(), std::min(0.f, room.getMaxX() - band.width));
    const CCPoint places[] = {{sideways, -kNoteGap - band.height},
                              {sideways, boxSize.height + kNoteGap},
                              {boxSize.width + kNoteGap, middle},
                              {-kNoteGap - band.width, middle}};
    for (CCPoint const& at : places) {
        const CCRect spot(at.x, at.y, band.width, band.height);
        const bool inside = spot.getMinX() >= room.getMinX() && spot.getMaxX() <= room.getMaxX() &&
                            spot.getMinY() >= room.getMinY() && spot.getMaxY() <= room.getMaxY();
        if (!inside || std::any_of(neighbours.begin(), neighbours.end(),
                                   [&](CCRect const& n) { return n.intersectsRect(spot); }))
            continue;
        setPosition(at);
        setVisible(true);
        return;
    }
    // From the box's left edge, moved in from the room's right edge, never past its left one.
    float x = std::min(0.f, room.getMaxX() - band.width);
    x = std::max(x, room.getMinX());
    // Below the box where the room has space for it, else above, else on the side with more space,
    // within the room.
    const float below = -kNoteGap - band.height, above = boxSize.height + kNoteGap;
    float y = below;
    if (below < room.getMinY()) {
        if (above + band.height <= room.getMaxY())
            y = above;
        else
            y = room.getMaxY() - boxSize.height > -room.getMinY() ? above : below;
        y = std::max(room.getMinY(), std::min(y, room.getMaxY() - band.height));
    }
    setPosition(CCPoint(x, y));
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
    m_note->showBeside(reason, m_room);
    m_note->setVisible(m_shown);
    // The note reaches over the box's neighbours (the next box below it): the box draws after its
    // siblings of the same order, so none of them covers the note.
    if (m_shown && box.getParent()) box.getParent()->reorderChild(&box, box.getZOrder());
}

void TextBoxNoteSaying::clear() {
    if (m_reason.empty()) return;
    m_reason.clear();
    if (m_note) m_note->setVisible(false);
}

void TextBoxNoteSaying::setShown(bool shown) {
    m_shown = shown;
    if (m_note && !shown) m_note->setVisible(false);
}
