/*
 * Shows one label and one background out of per-state tables and turns a claimed touch into
 * highlighting and control events. The setters change a table or a layout setting and then call
 * needsLayout, which reads m_eState, picks the entries to show and resizes the button. Touch
 * handlers go through setHighlighted, which changes the state and so triggers that same layout,
 * before they send their event. The tables hold a reference to their labels, sprites and titles,
 * while m_titleLabel and m_backgroundSprite merely point at what is shown. Layout does nothing
 * until initialisation has filled the Normal entries.
 */
#include "framework/model/extension/CCControlButton.h"

#include <algorithm>

#include "framework/model/actions/CCScaleTo.h"
#include "framework/model/base/CCString.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelProtocol.h"
#include "framework/model/nodes/CCLabelTTF.h"

namespace fw {
namespace extension {

namespace {

template <typename T>
T* lookup(const std::map<CCControlState, T*>& table, CCControlState state) {
    // Looks up with find, not [], so that asking for a state without an entry does not insert a
    // null one.
    auto it = table.find(state);
    if (it == table.end()) it = table.find(CCControlStateNormal);
    return it == table.end() ? nullptr : it->second;
}

bool isLabel(CCNode* node) {
    // Both interfaces are required because needsLayout casts the label to each and uses the result
    // without a null check.
    return dynamic_cast<CCLabelProtocol*>(node) && dynamic_cast<CCRGBAProtocol*>(node);
}

}  // namespace

CCControlButton::CCControlButton() = default;

CCControlButton::~CCControlButton() {
    // These are the tables' own references; the button's hold on the same nodes as children is
    // separate.
    for (auto& entry : m_titles) entry.second->release();
    for (auto& entry : m_titleLabels) entry.second->release();
    for (auto& entry : m_backgrounds) entry.second->release();
    CC_SAFE_RELEASE(m_currentTitle);
}

template <typename T>
void CCControlButton::store(std::map<CCControlState, T*>& table, CCControlState state, T* value) {
    // Retaining first keeps the object alive when value is already the stored one and the table
    // has its last reference. A null value just erases the entry, so the tables never hold null
    // and loops over them need no check.
    CC_SAFE_RETAIN(value);
    auto it = table.find(state);
    if (it != table.end()) {
        it->second->release();
        table.erase(it);
    }
    if (value) table[state] = value;
}

// --- Creation ---

CCControlButton* CCControlButton::create() {
    return ccCreate<CCControlButton>();
}

CCControlButton* CCControlButton::create(CCNode* label, CCScale9Sprite* backgroundSprite) {
    return ccCreate<CCControlButton>(
        [&](CCControlButton* b) { return b->initWithLabelAndBackgroundSprite(label, backgroundSprite); });
}

CCControlButton* CCControlButton::create(std::string title, const char* fontName, float fontSize) {
    return ccCreate<CCControlButton>([&](CCControlButton* b) {
        return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    });
}

CCControlButton* CCControlButton::create(CCScale9Sprite* backgroundSprite) {
    return ccCreate<CCControlButton>(
        [&](CCControlButton* b) { return b->initWithBackgroundSprite(backgroundSprite); });
}

bool CCControlButton::init() {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Arial", 12.f), CCScale9Sprite::create());
}

bool CCControlButton::initWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite) {
    if (!label || !isLabel(label)) return false;
    if (!CCControl::init()) return false;
    // The setters below each call needsLayout; while this is false those calls return at once, and
    // a single layout runs at the end with the tables filled.
    m_bInitialised = false;
    m_isPushed = false;
    m_touchInside = false;
    m_zoomOnTouchDown = true;
    m_doesAdjustBackgroundImage = true;
    m_preferredSize = CCSizeZero;
    m_labelAnchorPoint = CCPoint(0.5f, 0.5f);
    // A layer is placed by its origin by default; this makes the position refer to the anchor,
    // here the button's centre.
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    // The label's text and colour are copied into the tables because needsLayout writes the table
    // values back to the label; without an entry the text would be replaced by an empty string.
    setTitleForState(CCString::create(dynamic_cast<CCLabelProtocol*>(label)->getString()),
                     CCControlStateNormal);
    setTitleColorForState(dynamic_cast<CCRGBAProtocol*>(label)->getColor(), CCControlStateNormal);
    setTitleLabelForState(label, CCControlStateNormal);
    if (backgroundSprite) setBackgroundSpriteForState(backgroundSprite, CCControlStateNormal);
    m_bInitialised = true;
    needsLayout();
    return true;
}

bool CCControlButton::initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName,
                                                          float fontSize) {
    CCLabelTTF* label = CCLabelTTF::create(title.c_str(), fontName, fontSize);
    return label && initWithLabelAndBackgroundSprite(label, CCScale9Sprite::create());
}

bool CCControlButton::initWithBackgroundSprite(CCScale9Sprite* backgroundSprite) {
    CCLabelTTF* label = CCLabelTTF::create("", "Arial", 30.f);
    return label && initWithLabelAndBackgroundSprite(label, backgroundSprite);
}

// --- Titles per state ---

CCString* CCControlButton::getTitleForState(CCControlState state) {
    return lookup(m_titles, state);
}

void CCControlButton::setTitleForState(CCString* title, CCControlState state) {
    store(m_titles, state, title);
    needsLayout();
}

ccColor3B CCControlButton::getTitleColorForState(CCControlState state) {
    // Colours are stored by value, so lookup, which returns pointers, does not fit; white stands
    // in when not even Normal has one.
    auto it = m_titleColors.find(state);
    if (it == m_titleColors.end()) it = m_titleColors.find(CCControlStateNormal);
    return it == m_titleColors.end() ? ccWHITE : it->second;
}

void CCControlButton::setTitleColorForState(ccColor3B color, CCControlState state) {
    m_titleColors[state] = color;
    needsLayout();
}

CCNode* CCControlButton::getTitleLabelForState(CCControlState state) {
    return lookup(m_titleLabels, state);
}

void CCControlButton::setTitleLabelForState(CCNode* label, CCControlState state) {
    if (label && !isLabel(label)) return;
    auto it = m_titleLabels.find(state);
    CCNode* old = it == m_titleLabels.end() ? nullptr : it->second;
    if (old == label) return;
    if (old) old->retain();  // until it has left the children
    store(m_titleLabels, state, label);
    if (label) {
        // Hidden until needsLayout picks it. One label may serve several states, so it is added as
        // a child just once, at order 1, above the backgrounds at 0.
        label->setVisible(false);
        if (label->getParent() != this) addChild(label, 1);
    }
    if (old) {
        // Runs after store has replaced the entry; otherwise the search would still find the old
        // label under this state and keep it.
        dropChildIfUnused(old);
        old->release();
    }
    needsLayout();
}

// --- Backgrounds per state ---

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(CCControlState state) {
    return lookup(m_backgrounds, state);
}

void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state) {
    auto it = m_backgrounds.find(state);
    CCScale9Sprite* old = it == m_backgrounds.end() ? nullptr : it->second;
    if (old == sprite) return;
    if (old) old->retain();
    store(m_backgrounds, state, sprite);
    if (sprite) {
        sprite->setVisible(false);
        // A sprite added after setPreferredSize still gets the size that the earlier ones were
        // given.
        if (!m_doesAdjustBackgroundImage) sprite->setPreferredSize(m_preferredSize);
        if (sprite->getParent() != this) addChild(sprite, 0);
    }
    if (old) {
        dropChildIfUnused(old);
        old->release();
    }
    needsLayout();
}

void CCControlButton::dropChildIfUnused(CCNode* node) {
    for (auto& entry : m_titleLabels)
        if (entry.second == node) return;
    for (auto& entry : m_backgrounds)
        if (entry.second == node) return;
    // The shown pointers hold no reference, so they are cleared before the node leaves the
    // children and may be deleted.
    if (node == m_titleLabel) m_titleLabel = nullptr;
    if (node == m_backgroundSprite) m_backgroundSprite = nullptr;
    if (node->getParent() == this) removeChild(node, true);
}

// --- Layout ---

void CCControlButton::setPreferredSize(CCSize size) {
    m_preferredSize = size;
    // Both sides must be zero to follow the title: (100, 0) still counts as a preferred size, and
    // needsLayout fills in the height.
    m_doesAdjustBackgroundImage = size.width == 0.f && size.height == 0.f;
    if (!m_doesAdjustBackgroundImage)
        for (auto& entry : m_backgrounds) entry.second->setPreferredSize(size);
    needsLayout();
}

void CCControlButton::setAdjustBackgroundImage(bool adjust) {
    m_doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void CCControlButton::setMargins(int marginH, int marginV) {
    m_marginH = marginH;
    m_marginV = marginV;
    needsLayout();
}

void CCControlButton::setLabelAnchorPoint(CCPoint anchor) {
    m_labelAnchorPoint = anchor;
    needsLayout();
}

void CCControlButton::needsLayout() {
    if (!m_bInitialised) return;
    for (auto& entry : m_titleLabels) entry.second->setVisible(false);
    for (auto& entry : m_backgrounds) entry.second->setVisible(false);

    CCString* title = getTitleForState(m_eState);
    // The new title is retained before the old one is released, since both are often the same
    // object.
    CC_SAFE_RETAIN(title);
    CC_SAFE_RELEASE(m_currentTitle);
    m_currentTitle = title;
    m_currentTitleColor = getTitleColorForState(m_eState);

    m_titleLabel = getTitleLabelForState(m_eState);
    CCSize titleSize;
    if (m_titleLabel) {
        dynamic_cast<CCLabelProtocol*>(m_titleLabel)->setString(title ? title->getCString() : "");
        dynamic_cast<CCRGBAProtocol*>(m_titleLabel)->setColor(m_currentTitleColor);
        m_titleLabel->setAnchorPoint(m_labelAnchorPoint);
        m_titleLabel->setVisible(true);
        // Measured after the text is set, because the background and button sizes below follow
        // from it.
        titleSize = m_titleLabel->boundingBox().size;
    }

    m_backgroundSprite = getBackgroundSpriteForState(m_eState);
    CCSize backgroundSize;
    if (m_backgroundSprite) {
        if (m_doesAdjustBackgroundImage) {
            // A 60 x 20 title with the default margins of 8 and 2 gives a 76 x 24 background.
            m_backgroundSprite->setContentSize(
                CCSize(titleSize.width + 2.f * m_marginH, titleSize.height + 2.f * m_marginV));
        } else {
            CCSize size = m_backgroundSprite->getPreferredSize();
            // A side left at zero takes the title's, without margins: 100 x 0 over a 60 x 20 title
            // becomes 100 x 20.
            if (size.width <= 0.f) size.width = titleSize.width;
            if (size.height <= 0.f) size.height = titleSize.height;
            m_backgroundSprite->setContentSize(size);
        }
        m_backgroundSprite->setVisible(true);
        backgroundSize = m_backgroundSprite->boundingBox().size;
    }

    // Taken side by side, so a 120 x 20 title on a 100 x 40 background makes a 120 x 40 button.
    const CCSize size(std::max(titleSize.width, backgroundSize.width),
                      std::max(titleSize.height, backgroundSize.height));
    setContentSize(size);
    const CCPoint centre(size.width / 2.f, size.height / 2.f);
    if (m_titleLabel) m_titleLabel->setPosition(centre);
    if (m_backgroundSprite) m_backgroundSprite->setPosition(centre);
}

// --- State ---

void CCControlButton::setHighlighted(bool highlighted) {
    if (highlighted)
        m_eState = CCControlStateHighlighted;
    else
        m_eState = m_bEnabled ? CCControlStateNormal : CCControlStateDisabled;
    // The base call runs needsLayout, so m_eState has to be set before it.
    CCControl::setHighlighted(highlighted);
    // A quick press and release would otherwise leave two zooms pulling the scale towards
    // different values.
    if (CCAction* zoom = getActionByTag(kZoomActionTag)) stopAction(zoom);
    if (m_zoomOnTouchDown && m_bInitialised) {
        const float scale = highlighted && m_bEnabled && !m_bSelected ? 1.1f : 1.f;
        CCAction* zoom = CCScaleTo::create(0.05f, scale);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

// --- Touch ---

bool CCControlButton::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(event);
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    m_isPushed = true;
    m_touchInside = true;
    setHighlighted(true);
    // The send comes last here and in the other touch handlers: a handler may drop the last
    // reference to the button, so no member is used afterwards.
    sendActionsForControlEvents(CCControlEventTouchDown);
    return true;
}

void CCControlButton::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(event);
    if (!m_isPushed) return;
    if (!isEnabled()) {
        // Disabling mid-touch leaves the highlighted flag set; the next move clears it and sends
        // nothing.
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    // m_touchInside starts true, so moves that land in, out, out, in send DragInside, DragExit,
    // DragOutside, DragEnter.
    if (inside != m_touchInside) {
        m_touchInside = inside;
        setHighlighted(inside);
        sendActionsForControlEvents(inside ? CCControlEventTouchDragEnter : CCControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(inside ? CCControlEventTouchDragInside : CCControlEventTouchDragOutside);
    }
}

void CCControlButton::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(event);
    if (!m_isPushed) return;
    // Cleared before the event goes out, so a handler already sees the button as released and
    // unhighlighted.
    m_isPushed = false;
    setHighlighted(false);
    // Checked after unhighlighting, so a button disabled during the touch still returns to its
    // unzoomed look.
    if (!isEnabled()) return;
    sendActionsForControlEvents(isTouchInside(touch) ? CCControlEventTouchUpInside
                                                     : CCControlEventTouchUpOutside);
}

void CCControlButton::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    CC_UNUSED_PARAM(touch), CC_UNUSED_PARAM(event);
    if (!m_isPushed) return;
    m_isPushed = false;
    setHighlighted(false);
    // Unlike the end of a touch, a cancel is reported even if the button has been disabled
    // meanwhile.
    sendActionsForControlEvents(CCControlEventTouchCancel);
}

}  // namespace extension
}  // namespace fw
