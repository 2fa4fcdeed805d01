/*
 * Fills a layer's rectangle with a single colour. The factories and init() end in the
 * three-argument initWithColor, which stores the colour and size, and draw() later reads the
 * displayed values, not the real ones.
 */
#include "framework/model/nodes/CCLayerColor.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/render/Renderer.h"

namespace fw {

CCLayerColor* CCLayerColor::create() {
    return ccCreate<CCLayerColor>();
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color) {
    return ccCreate<CCLayerColor>([&](CCLayerColor* layer) { return layer->initWithColor(color); });
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, float width, float height) {
    return ccCreate<CCLayerColor>(
        [&](CCLayerColor* layer) { return layer->initWithColor(color, width, height); });
}

bool CCLayerColor::init() {
    // Alpha 0 makes the plain layer invisible under the default blending until its opacity is
    // raised.
    return initWithColor(ccColor4B{0, 0, 0, 0});
}

bool CCLayerColor::initWithColor(const ccColor4B& color) {
    CCSize size = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool CCLayerColor::initWithColor(const ccColor4B& color, float width, float height) {
    // The base must go first: it resets m_rgba and sets the window size, which would overwrite the
    // values set below.
    if (!CCLayerRGBA::init()) return false;
    m_rgba.realColor = m_rgba.displayedColor = ccColor3B{color.r, color.g, color.b};
    m_rgba.realOpacity = m_rgba.displayedOpacity = color.a;
    setContentSize(CCSize(width, height));
    return true;
}

void CCLayerColor::changeWidth(float width) {
    setContentSize(CCSize(width, m_obContentSize.height));
}

void CCLayerColor::changeHeight(float height) {
    setContentSize(CCSize(m_obContentSize.width, height));
}

void CCLayerColor::changeWidthAndHeight(float width, float height) {
    setContentSize(CCSize(width, height));
}

void CCLayerColor::draw() {
    Renderer* renderer = Renderer::current();
    const ccColor3B& c = m_rgba.displayedColor;
    // Channels go from 0..255 to 0..1, so 51 becomes 0.2.
    ccColor4F color{c.r / 255.f, c.g / 255.f, c.b / 255.f, m_rgba.displayedOpacity / 255.f};
    // A copy, so the calls below cannot change it before it is used to restore the program and
    // blending for whatever draws next.
    const RenderState saved = renderer->state();
    renderer->setProgram(kCCShader_PositionColor);
    renderer->setBlendFunc(m_blendFunc);
    renderer->drawSolidRect(CCPointZero, CCPoint(m_obContentSize.width, m_obContentSize.height), color);
    renderer->setProgram(saved.program);
    renderer->setBlendFunc(saved.blend);
}

}  // namespace fw
