/*
 * Draws a textured rectangle, or a plain coloured one when there is no texture. The creation paths
 * funnel into initWithTexture, which resets the look, swaps the texture reference and sets the
 * rectangle, and with it the content size. getQuad turns that rectangle, the flip flag and the
 * displayed colour into four corners, and draw submits them. The sprite holds one reference to its
 * current texture, dropped on replacement or destruction.
 */
#include "framework/model/nodes/CCSprite.h"

#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCSpriteFrame.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/render/Renderer.h"

namespace fw {

namespace {

CCRect wholeTexture(CCTexture2D* texture) {
    // Without a texture there is no size to read, so the default rectangle stands in.
    if (!texture) return CCRect();
    CCSize size = texture->getContentSize();
    return CCRect(0.f, 0.f, size.width, size.height);
}

}  // namespace

CCSprite::CCSprite() {
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCSprite::~CCSprite() {
    CC_SAFE_RELEASE(m_pTexture);
}

// --- Creation ---

CCSprite* CCSprite::create() {
    return ccCreate<CCSprite>();
}

CCSprite* CCSprite::create(const char* fileName) {
    return ccCreate<CCSprite>([&](CCSprite* s) { return s->initWithFile(fileName); });
}

CCSprite* CCSprite::create(const char* fileName, const CCRect& rect) {
    return ccCreate<CCSprite>([&](CCSprite* s) { return s->initWithFile(fileName, rect); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture) {
    return ccCreate<CCSprite>([&](CCSprite* s) { return s->initWithTexture(texture); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return ccCreate<CCSprite>([&](CCSprite* s) { return s->initWithTexture(texture, rect); });
}

bool CCSprite::init() {
    return initWithTexture(nullptr, CCRect());
}

bool CCSprite::initWithTexture(CCTexture2D* texture) {
    return initWithTexture(texture, wholeTexture(texture));
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    // Also resets the colour state, so initialising a sprite again drops its tint, opacity and
    // cascade flags.
    if (!CCNodeRGBA::init()) return false;
    m_bFlipX = false;
    m_bOpacityModifyRGB = true;
    m_sBlendFunc = kCCBlendFuncDefault;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    // Retain comes before release because both may be the same texture; releasing first could
    // destroy it if this sprite held the last reference.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    setTextureRect(rect);
    return true;
}

bool CCSprite::initWithFile(const char* fileName) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    // A failed load stops before initWithTexture, leaving the sprite's current state untouched.
    return texture && initWithTexture(texture);
}

bool CCSprite::initWithFile(const char* fileName, const CCRect& rect) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    return texture && initWithTexture(texture, rect);
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* frame) {
    return frame && initWithTexture(frame->getTexture(), frame->getRect());
}

// --- Texture ---

void CCSprite::setTexture(CCTexture2D* texture) {
    if (texture == m_pTexture) return;
    // Must be worked out before the swap, while m_pTexture is still the texture that the rectangle
    // refers to.
    const bool showedWhole = !m_pTexture || m_obRect.equals(wholeTexture(m_pTexture));
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    if (showedWhole) setTextureRect(wholeTexture(texture));
    setNeedsRedraw();
}

void CCSprite::setTextureRect(const CCRect& rect) {
    m_obRect = rect;
    setContentSize(rect.size);
    setNeedsRedraw();
}

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    if (!frame) return;
    CCTexture2D* texture = frame->getTexture();
    // Swaps the reference directly instead of calling setTexture, as the frame brings its own
    // rectangle and the whole-texture rule must not choose one.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    setTextureRect(frame->getRect());
}

CCSpriteFrame* CCSprite::displayFrame() {
    return CCSpriteFrame::createWithTexture(m_pTexture, m_obRect);
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame) {
    return frame && frame->getTexture() == m_pTexture && frame->getRect().equals(m_obRect);
}

void CCSprite::setTexParameters(const ccTexParams& params) {
    // The parameters are set on the texture object itself, not kept per sprite.
    if (m_pTexture) m_pTexture->setTexParameters(params);
    setNeedsRedraw();
}

// --- Drawing ---

ccV2F_C4B_T2F_Quad CCSprite::getQuad() {
    const float w = m_obRect.size.width, h = m_obRect.size.height;
    float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
    if (m_pTexture) {
        CCSize t = m_pTexture->getContentSize();
        // Guards the divisions below; a texture with no area keeps the full 0 to 1 range.
        if (t.width > 0.f && t.height > 0.f) {
            // For a 64x64 rectangle at (64, 0) in a 256x128 texture, u runs from 0.25 to 0.5 and v
            // from 0 to 0.5.
            u0 = m_obRect.getMinX() / t.width;
            u1 = m_obRect.getMaxX() / t.width;
            v0 = m_obRect.getMinY() / t.height;  // top edge: the texture's rows start at its top
            v1 = m_obRect.getMaxY() / t.height;
        }
    }
    // Mirrors the image by exchanging texture coordinates only; the corner positions stay put.
    if (m_bFlipX) std::swap(u0, u1);

    const ccColor4B color = m_rgba.vertexColor(m_bOpacityModifyRGB);

    ccV2F_C4B_T2F_Quad q;
    // Bottom corners take v1, the rectangle's lower edge, because node y grows upward while v
    // grows downward.
    q.bl = ccV2F_C4B_T2F{{0.f, 0.f}, color, {u0, v1}};
    q.br = ccV2F_C4B_T2F{{w, 0.f}, color, {u1, v1}};
    q.tl = ccV2F_C4B_T2F{{0.f, h}, color, {u0, v0}};
    q.tr = ccV2F_C4B_T2F{{w, h}, color, {u1, v0}};
    return q;
}

void CCSprite::draw() {
    Renderer* renderer = Renderer::current();
    ccV2F_C4B_T2F_Quad quad = getQuad();
    if (m_pTexture) {
        renderer->drawQuads(m_pTexture, &quad, 1, m_sBlendFunc);
        return;
    }
    // The untextured path changes the renderer's program and blend function, so both are saved
    // here and put back after the draw.
    const RenderState saved = renderer->state();
    renderer->setProgram(kCCShader_PositionColor);
    renderer->setBlendFunc(m_sBlendFunc);
    // Any corner's colour would do, since getQuad gives all four the same one.
    renderer->drawSolidRect(CCPointZero, CCPoint(m_obRect.size.width, m_obRect.size.height),
                            ccc4FFromccc4B(quad.bl.colors));
    renderer->setProgram(saved.program);
    renderer->setBlendFunc(saved.blend);
}

}  // namespace fw
