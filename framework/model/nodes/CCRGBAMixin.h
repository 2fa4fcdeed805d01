// CCRGBAMixin<Base>: CCRGBAProtocol implemented once over a node class Base (CCNode or CCLayer),
// giving CCNodeRGBA and CCLayerRGBA the same colour, opacity and cascading rules.
//
// Each child added takes the displayed values of a cascading parent. Keeps the state in m_rgba,
// which the derived nodes read when they draw. Main thread only, like every node.
#pragma once

#include "framework/model/base/CCPlatformMacros.h"
#include "framework/model/nodes/CCRGBAProtocol.h"

namespace fw {

template <typename Base>
class CCRGBAMixin : public Base, public CCRGBAProtocol {
public:
    using Base::addChild;
    void addChild(CCNode* child, int zOrder, int tag) override {
        Base::addChild(child, zOrder, tag);
        m_rgba.childAdded(child);
    }

    // --- CCRGBAProtocol ---
    void setColor(const ccColor3B& color) override { m_rgba.setColor(this, color); }
    const ccColor3B& getColor() override { return m_rgba.realColor; }
    const ccColor3B& getDisplayedColor() override { return m_rgba.displayedColor; }
    uint8_t getDisplayedOpacity() override { return m_rgba.displayedOpacity; }
    uint8_t getOpacity() override { return m_rgba.realOpacity; }
    void setOpacity(uint8_t opacity) override { m_rgba.setOpacity(this, opacity); }
    void setOpacityModifyRGB(bool value) override { CC_UNUSED_PARAM(value); }
    bool isOpacityModifyRGB() override { return false; }
    bool isCascadeColorEnabled() override { return m_rgba.cascadeColor; }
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
    CCRGBAState m_rgba;
};

}  // namespace fw
