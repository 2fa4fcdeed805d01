/*
 * Turns a string into glyph rectangles cut from a bitmap font's page images and draws them as
 * textured quads. Loading a font fills the page table and the configuration; the setters for text,
 * width, alignment and line breaking then rebuild the glyph list and the caret stops through one
 * layout routine, and drawing only reads the result. Layout runs in font pixels with y growing
 * upwards and divides by the content scale factor as it stores node rectangles and stops, while
 * texture source rectangles stay in pixels. The font and the image offset have to be in place
 * before the layout runs, since it reads both.
 */
#include "framework/model/nodes/CCLabelBMFont.h"

#include <algorithm>

#include "framework/model/base/ccCreate.h"
#include "framework/model/base/ccTextWrap.h"
#include "framework/model/base/ccUTF8.h"
#include "framework/model/nodes/CCBMFontConfiguration.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/render/Renderer.h"

namespace fw {

namespace {

// Keeps the trailing slash so that a page's file name can be appended directly: "fonts/a.fnt"
// gives "fonts/", and a path without a slash gives an empty folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

typedef ccTextLine Line;

// What a character is drawn with: its glyph, or the font's mark when the font lacks it, so that
// no character the label holds is silently left out. A carriage return ends a line like '\n'.
const ccBMFontDef* glyphOrMarkFor(const CCBMFontConfiguration& font, uint32_t c) {
    return c == '\r' ? nullptr : font.glyphOrMark(c);
}

// Width of a line in font pixels: its advances, or its rightmost glyph edge when further.
float measure(const CCBMFontConfiguration& font, const Line& line) {
    float x = 0.f, right = 0.f;
    const ccBMFontDef* prev = nullptr;
    for (uint32_t c : line) {
        const ccBMFontDef* g = glyphOrMarkFor(font, c);
        // A skipped character leaves prev alone, so the next glyph is kerned against the last one
        // that had a shape. updateLabel does the same; if the two differed, the measured widths
        // would no longer match the placed glyphs.
        if (!g) continue;
        float k = prev ? float(font.kerning(prev->charID, c)) : 0.f;
        // Ink can reach past the advance: a glyph at pen 0 with offset 2, width 10 and advance 8
        // gives right 12 but x 8, so a line ending there measures 12.
        if (g->rect.size.width > 0.f) right = std::max(right, x + k + float(g->xOffset) + g->rect.size.width);
        x += float(g->xAdvance) + k;
        prev = g;
    }
    return std::max(x, right);
}

}  // namespace

CCLabelBMFont::CCLabelBMFont() {
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCLabelBMFont::~CCLabelBMFont() {
    // Gives back the references taken in loadFont. Slots for page ids the font does not use are
    // null.
    for (CCTexture2D* t : m_pages) CC_SAFE_RELEASE(t);
    CC_SAFE_RELEASE(m_pConfiguration);
}

// --- Creation ---

CCLabelBMFont* CCLabelBMFont::create() {
    return ccCreate<CCLabelBMFont>();
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile) {
    return ccCreate<CCLabelBMFont>([&](CCLabelBMFont* l) { return l->initWithString(str, fntFile); });
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width,
                                     CCTextAlignment alignment) {
    return ccCreate<CCLabelBMFont>(
        [&](CCLabelBMFont* l) { return l->initWithString(str, fntFile, width, alignment); });
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width,
                                     CCTextAlignment alignment, CCPoint imageOffset) {
    return ccCreate<CCLabelBMFont>(
        [&](CCLabelBMFont* l) { return l->initWithString(str, fntFile, width, alignment, imageOffset); });
}

bool CCLabelBMFont::init() {
    return CCNodeRGBA::init();
}

bool CCLabelBMFont::initWithString(const char* str, const char* fntFile, float width,
                                   CCTextAlignment alignment, CCPoint imageOffset) {
    if (!CCNodeRGBA::init()) return false;
    // A null or empty font name skips loading and still succeeds; a new label then has no
    // configuration and lays out to zero size. A font that is named but cannot be loaded fails the
    // whole init.
    if (fntFile && *fntFile && !loadFont(fntFile)) return false;
    m_fWidth = width;
    m_eAlignment = alignment;
    m_tImageOffset = imageOffset;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    // Comes last because it triggers the layout, which reads the width, alignment and offset set
    // above.
    setString(str ? str : "");
    return true;
}

bool CCLabelBMFont::loadFont(const char* fntFile) {
    CCBMFontConfiguration* config = CCBMFontConfiguration::createWithFNTFile(fntFile);
    if (!config) return false;
    // Pages are gathered here without being retained, so a page that fails to load returns early
    // with the label's current font still intact.
    std::vector<CCTexture2D*> pages;
    const std::string folder = folderOf(config->getFntPath());
    for (const auto& [id, file] : config->getPages()) {
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage((folder + file).c_str());
        if (!texture) return false;
        // The vector is indexed by page id, and ids may have gaps: ids 0 and 2 give three slots,
        // with slot 1 null.
        if (pages.size() <= size_t(id)) pages.resize(size_t(id) + 1, nullptr);
        pages[size_t(id)] = texture;
    }
    // The new pages are retained before the old ones are released, because both fonts may share a
    // texture whose last reference could otherwise go in between.
    for (CCTexture2D* t : pages) CC_SAFE_RETAIN(t);
    for (CCTexture2D* t : m_pages) CC_SAFE_RELEASE(t);
    m_pages = pages;
    // Same order as for the pages: retain first, so that reloading the same configuration object
    // cannot destroy it.
    config->retain();
    CC_SAFE_RELEASE(m_pConfiguration);
    m_pConfiguration = config;
    m_sFntFile = fntFile;
    return true;
}

// --- Text and layout ---

void CCLabelBMFont::setString(const char* label) {
    const char* text = label ? label : "";
    // Bound labels set the same text again and again; laying it out once is enough.
    if (!m_glyphs.empty() && m_sText == text) return;
    // A label without glyphs also gets here when the text is unchanged, which lets the first call
    // lay out even an empty string.
    m_sText = text;
    updateLabel();
}

void CCLabelBMFont::setAlignment(CCTextAlignment alignment) {
    m_eAlignment = alignment;
    updateLabel();
}

void CCLabelBMFont::setWidth(float width) {
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

void CCLabelBMFont::updateLabel() {
    m_glyphs.clear();
    // One stop at 0 is the result for empty text or no font; otherwise the first line replaces it
    // below.
    m_caretStops.assign(1, 0.f);
    setNeedsRedraw();
    if (!m_pConfiguration || m_sText.empty()) {
        setContentSize(CCSizeZero);
        return;
    }
    const CCBMFontConfiguration& font = *m_pConfiguration;
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();

    std::vector<Line> lines = ccSplitLines(ccUTF8ToCodePoints(m_sText));
    // The wrap width is in points and the measuring in font pixels, hence the factor: a width of
    // 100 at scale 2 wraps at 200. A width of zero or less leaves only the text's own line breaks.
    if (m_fWidth > 0.f) {
        auto measureLine = [&](const Line& line) { return measure(font, line); };
        std::vector<Line> wrapped;
        for (const Line& line : lines)
            for (Line& part : ccWrapLine(line, m_fWidth * scale, m_bLineBreakWithoutSpaces, measureLine))
                wrapped.push_back(part);
        lines.swap(wrapped);
    }

    std::vector<float> widths;
    float contentWidth = 0.f;
    for (const Line& line : lines) {
        widths.push_back(measure(font, line));
        contentWidth = std::max(contentWidth, widths.back());
    }
    const float lineHeight = float(font.getCommonHeight());
    const float totalHeight = lineHeight * float(lines.size());

    for (size_t i = 0; i < lines.size(); ++i) {
        float x = 0.f;
        // With a widest line of 100 and this one 60, a centred line starts at 20 and a
        // right-aligned one at 40; left alignment keeps 0.
        if (m_eAlignment == kCCTextAlignmentCenter) x = (contentWidth - widths[i]) / 2.f;
        if (m_eAlignment == kCCTextAlignmentRight) x = contentWidth - widths[i];
        // The first line is the highest, since y grows upwards: three lines of height 20 have
        // their tops at 60, 40 and 20.
        const float top = totalHeight - lineHeight * float(i);
        const ccBMFontDef* prev = nullptr;
        // The first line's stops: the pen where each character starts (after kerning), then its end.
        if (i == 0) m_caretStops.clear();
        for (uint32_t c : lines[i]) {
            const ccBMFontDef* g = glyphOrMarkFor(font, c);
            const float k = g && prev ? float(font.kerning(prev->charID, c)) : 0.f;
            // Recorded before the skip below, so that a character without a glyph, such as a
            // carriage return, still has its stop and the stops keep matching the characters one
            // to one.
            if (i == 0) m_caretStops.push_back((x + k) / scale);
            if (!g) continue;
            const CCSize size = g->rect.size;
            // Glyphs without area, or whose page is not loaded, add no rectangle but still move
            // the pen below.
            if (size.width > 0.f && size.height > 0.f && size_t(g->page) < m_pages.size() &&
                m_pages[size_t(g->page)]) {
                const float left = x + k + float(g->xOffset);
                const float glyphTop = top - float(g->yOffset);
                Glyph glyph;
                glyph.texture = m_pages[size_t(g->page)];
                // The rectangle's origin is its bottom-left corner, so the glyph's height is taken
                // off its top.
                glyph.rect = CCRect(left / scale, (glyphTop - size.height) / scale, size.width / scale,
                                    size.height / scale);
                glyph.source = CCRect(g->rect.origin.x + m_tImageOffset.x,
                                      g->rect.origin.y + m_tImageOffset.y, size.width, size.height);
                m_glyphs.push_back(glyph);
            }
            x += float(g->xAdvance) + k;
            prev = g;
        }
        if (i == 0) m_caretStops.push_back(x / scale);
    }
    setContentSize(CCSize(contentWidth / scale, totalHeight / scale));
}

// --- Drawing ---

void CCLabelBMFont::draw() {
    if (m_glyphs.empty()) return;
    // Colour is read at draw time and not stored in the glyphs, so a change of tint needs no new
    // layout.
    const ccColor4B color = m_rgba.vertexColor(m_bOpacityModifyRGB);

    // One batch per page texture, in glyph order within each.
    Renderer* renderer = Renderer::current();
    // Kept between frames so that drawing allocates nothing once it has drawn the longest label.
    static std::vector<ccV2F_C4B_T2F_Quad> quads;
    for (size_t p = 0; p < m_pages.size(); ++p) {
        CCTexture2D* page = m_pages[p];
        // Two page ids may name one image; its glyphs are drawn once.
        if (!page || std::find(m_pages.begin(), m_pages.begin() + long(p), page) != m_pages.begin() + long(p))
            continue;
        // The buffer is shared by every label and page, so earlier quads have to go first;
        // clearing keeps the capacity.
        quads.clear();
        const float tw = float(page->getPixelsWide()), th = float(page->getPixelsHigh());
        for (const Glyph& g : m_glyphs) {
            if (g.texture != page) continue;
            const float u0 = g.source.getMinX() / tw, u1 = g.source.getMaxX() / tw;
            const float v0 = g.source.getMinY() / th, v1 = g.source.getMaxY() / th;
            ccV2F_C4B_T2F_Quad q;
            // Source rectangles count y downwards from the image's top while node space counts
            // upwards, so the bottom corners take the larger v.
            q.bl = ccV2F_C4B_T2F{{g.rect.getMinX(), g.rect.getMinY()}, color, {u0, v1}};
            q.br = ccV2F_C4B_T2F{{g.rect.getMaxX(), g.rect.getMinY()}, color, {u1, v1}};
            q.tl = ccV2F_C4B_T2F{{g.rect.getMinX(), g.rect.getMaxY()}, color, {u0, v0}};
            q.tr = ccV2F_C4B_T2F{{g.rect.getMaxX(), g.rect.getMaxY()}, color, {u1, v0}};
            quads.push_back(q);
        }
        renderer->drawQuads(page, quads.data(), quads.size(), m_sBlendFunc);
    }
}

}  // namespace fw
