// CCRGBAProtocol: the colour and opacity interface of tintable nodes.
//
// Each such node keeps a real colour/opacity (what was set) and a displayed one (the real one
// scaled by the parent's displayed values when the parent cascades). A cascading node pushes its
// displayed values to every child that implements this interface, and so on down the tree.
#pragma once

#include <cstdint>

#include "framework/model/base/ccTypes.h"

namespace fw {

class CCNode;

class CCRGBAProtocol {
public:
    virtual ~CCRGBAProtocol() = default;

    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor() = 0;
    virtual const ccColor3B& getDisplayedColor() = 0;
    virtual uint8_t getDisplayedOpacity() = 0;
    virtual uint8_t getOpacity() = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    /// Whether the node multiplies its colour by its opacity when drawing (premultiplied alpha).
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() = 0;
    virtual bool isCascadeColorEnabled() = 0;
    virtual void setCascadeColorEnabled(bool enabled) = 0;
    /// Recomputes the displayed colour from the parent's displayed colour.
    virtual void updateDisplayedColor(const ccColor3B& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() = 0;
    virtual void setCascadeOpacityEnabled(bool enabled) = 0;
    /// Recomputes the displayed opacity from the parent's displayed opacity.
    virtual void updateDisplayedOpacity(uint8_t parentOpacity) = 0;
};

/// Shared state and cascading of the nodes that implement CCRGBAProtocol.
struct CCRGBAState {
    uint8_t displayedOpacity = 255;
    uint8_t realOpacity = 255;
    ccColor3B displayedColor{255, 255, 255};
    ccColor3B realColor{255, 255, 255};
    bool cascadeOpacity = false;
    bool cascadeColor = false;

    /// The parent's displayed opacity when it cascades, else 255.
    static uint8_t parentOpacity(CCNode* node);
    static ccColor3B parentColor(CCNode* node);
    /// Sets the real opacity and propagates the displayed one (node is the owner).
    void setOpacity(CCNode* node, uint8_t opacity);
    void updateDisplayedOpacity(CCNode* node, uint8_t parent);
    void setColor(CCNode* node, const ccColor3B& color);
    void updateDisplayedColor(CCNode* node, const ccColor3B& parent);
    /// A new child of a cascading node takes its displayed values.
    void childAdded(CCNode* child) const;

    /// The displayed colour and opacity as a vertex colour; premultiplied scales the colour by the
    /// opacity, as the default blend ONE / ONE_MINUS_SRC_ALPHA expects.
    ccColor4B vertexColor(bool premultiplied) const {
        const uint8_t o = displayedOpacity;
        const ccColor3B& c = displayedColor;
        if (!premultiplied) return ccColor4B{c.r, c.g, c.b, o};
        return ccColor4B{uint8_t(c.r * o / 255), uint8_t(c.g * o / 255), uint8_t(c.b * o / 255), o};
    }
};

}  // namespace fw
