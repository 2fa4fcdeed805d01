/*
 * Works out displayed opacity and colour by scaling a node's real values with its parent's
 * displayed ones. A setter stores the real value, asks the parent for its factor and hands that to
 * the matching update, which recurses into children while the cascade flag is on. A child that
 * joins later gets the same push through childAdded.
 */
#include "framework/model/nodes/CCRGBAProtocol.h"

#include "framework/model/base/CCArray.h"
#include "framework/model/nodes/CCNode.h"

namespace fw {

namespace {

uint8_t scaleByte(uint8_t value, uint8_t factor) {
    // The division truncates: 128 scaled by 128 is 16384 / 255, giving 64. A factor of 255 leaves
    // the value unchanged.
    return static_cast<uint8_t>(unsigned(value) * factor / 255u);
}

}  // namespace

uint8_t CCRGBAState::parentOpacity(CCNode* node) {
    // A node without a parent, or under one that is not an RGBA node, ends up with null here and
    // so with the neutral 255.
    auto* parent = dynamic_cast<CCRGBAProtocol*>(node->getParent());
    return parent && parent->isCascadeOpacityEnabled() ? parent->getDisplayedOpacity() : 255;
}

ccColor3B CCRGBAState::parentColor(CCNode* node) {
    auto* parent = dynamic_cast<CCRGBAProtocol*>(node->getParent());
    return parent && parent->isCascadeColorEnabled() ? parent->getDisplayedColor() : ccColor3B{255, 255, 255};
}

void CCRGBAState::setOpacity(CCNode* node, uint8_t opacity) {
    realOpacity = opacity;
    updateDisplayedOpacity(node, parentOpacity(node));
}

void CCRGBAState::updateDisplayedOpacity(CCNode* node, uint8_t parent) {
    const uint8_t before = displayedOpacity;
    // Starts from the real value, so repeated updates do not compound.
    displayedOpacity = scaleByte(realOpacity, parent);
    if (displayedOpacity != before) node->setNeedsRedraw();
    // Tested apart from the redraw check: children are visited even when this node's displayed
    // value stayed the same.
    if (!cascadeOpacity) return;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(node->getChildren(), child) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->updateDisplayedOpacity(displayedOpacity);
    }
}

void CCRGBAState::setColor(CCNode* node, const ccColor3B& color) {
    realColor = color;
    updateDisplayedColor(node, parentColor(node));
}

void CCRGBAState::updateDisplayedColor(CCNode* node, const ccColor3B& parent) {
    const ccColor3B before = displayedColor;
    displayedColor = ccColor3B{scaleByte(realColor.r, parent.r), scaleByte(realColor.g, parent.g),
                               scaleByte(realColor.b, parent.b)};
    if (displayedColor.r != before.r || displayedColor.g != before.g || displayedColor.b != before.b)
        node->setNeedsRedraw();
    if (!cascadeColor) return;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(node->getChildren(), child) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->updateDisplayedColor(displayedColor);
    }
}

void CCRGBAState::childAdded(CCNode* child) const {
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(child);
    if (!rgba) return;
    if (cascadeOpacity) rgba->updateDisplayedOpacity(displayedOpacity);
    if (cascadeColor) rgba->updateDisplayedColor(displayedColor);
}

}  // namespace fw
