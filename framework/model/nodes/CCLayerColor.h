// CCLayerColor: a layer filled with one colour (its colour and displayed opacity).
//
// Draws a solid rectangle over its content size with straight-alpha blending by default.
#pragma once

#include "framework/model/base/ccTypes.h"
#include "framework/model/nodes/CCLayerRGBA.h"

namespace fw {

class CCLayerColor : public CCLayerRGBA {
public:
    static CCLayerColor* create();
    static CCLayerColor* create(const ccColor4B& color);
    static CCLayerColor* create(const ccColor4B& color, float width, float height);
    bool init() override;
    virtual bool initWithColor(const ccColor4B& color);
    virtual bool initWithColor(const ccColor4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    void setBlendFunc(const ccBlendFunc& blend) {
        m_blendFunc = blend;
        setNeedsRedraw();
    }
    const ccBlendFunc& getBlendFunc() const { return m_blendFunc; }

    void draw() override;

private:
    ccBlendFunc m_blendFunc = kCCBlendFuncAlpha;
};

}  // namespace fw
