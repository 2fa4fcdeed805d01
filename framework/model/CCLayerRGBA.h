// CCLayerRGBA: a layer with a colour and an opacity that may cascade to its children.
//
// The same cascading rules as CCNodeRGBA; the base of colour layers and controls.
#pragma once

#include "CCLayer.h"
#include "CCRGBAProtocol.h"

namespace fw {

// Forwards the CCRGBAProtocol calls to m_rgba, passing the layer itself so that the shared state
// code can work on this node.
class CCLayerRGBA : public CCLayer, public CCRGBAProtocol {
public:
    static CCLayerRGBA* create();
    bool init() override;

    using CCLayer::addChild;
    void addChild(CCNode* child, int zOrder, int tag) override;

    // --- CCRGBAProtocol ---
    void setColor(const ccColor3B& color) override { m_rgba.setColor(this, color); }
    // The real colour is the layer's own setting; the displayed one is kept apart, so a parent's
    // colour can be applied without losing the setting.
    const ccColor3B& getColor() override { return m_rgba.realColor; }
    const ccColor3B& getDisplayedColor() override { return m_rgba.displayedColor; }
    uint8_t getDisplayedOpacity() override { return m_rgba.displayedOpacity; }
    uint8_t getOpacity() override { return m_rgba.realOpacity; }
    void setOpacity(uint8_t opacity) override { m_rgba.setOpacity(this, opacity); }
    // The flag is ignored, and isOpacityModifyRGB answers false whatever was set.
    void setOpacityModifyRGB(bool value) override { CC_UNUSED_PARAM(value); }
    bool isOpacityModifyRGB() override { return false; }
    bool isCascadeColorEnabled() override { return m_rgba.cascadeColor; }
    // Only stores the flag; displayed colours are not recomputed by this call.
    void setCascadeColorEnabled(bool enabled) override { m_rgba.cascadeColor = enabled; }
    void updateDisplayedColor(const ccColor3B& parentColor) override {
        m_rgba.updateDisplayedColor(this, parentColor);
    }
    bool isCascadeOpacityEnabled() override { return m_rgba.cascadeOpacity; }
    void setCascadeOpacityEnabled(bool enabled) override { m_rgba.cascadeOpacity = enabled; }
    void updateDisplayedOpacity(uint8_t parentOpacity) override {
        m_rgba.updateDisplayedOpacity(this, parentOpacity);
    }

protected:
    // Replaced by a default state in init(), so colours set before init() are lost.
    CCRGBAState m_rgba;
};

}  // namespace fw
