/*
 * Rasterises text with FreeType into an RGBA image, sized to the text or to a given box, and shows
 * it as the sprite's texture. A process-wide library holds the opened faces and the rendered
 * glyphs, which labels share. Initialising or changing the text ends in the texture update: it
 * finds the font file, splits, wraps and measures the lines, then walks the same characters again
 * to put down ink and record caret stops. Both walks must move the pen by the same rules, or
 * alignment and image size would not fit the ink. A face holds one pixel size at a time, so it is
 * requested at the wanted size before its metrics are read.
 */
#include "framework/model/nodes/CCLabelTTF.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/model/base/ccCreate.h"
#include "framework/model/base/ccTextWrap.h"
#include "framework/model/base/ccUTF8.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/runtime/CCDirector.h"

namespace fw {

namespace {

// Where Debian's fonts-dejavu-core installs the faces "Arial" maps to.
const char* const kSystemDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// A glyph as FreeType rendered it at one size: what measuring and drawing need of it, kept so that
// a long text laid out again after each key loads no glyph twice.
struct CachedGlyph {
    bool loaded = false;  // false: FreeType could not load it, and it takes no room
    // Sixty-four units make a pixel, so 640 is 10 pixels. While loaded is false, 0 means not tried
    // yet and -1 means that loading failed.
    long advance = 0;     // 26.6 pixels
    long inkRight = 0;    // bearing plus width, 26.6 pixels
    // Where the bitmap sits: left is its offset from the pen, top the distance from the baseline
    // up to its first row.
    int left = 0, top = 0;
    unsigned int rows = 0, width = 0;
    std::vector<uint8_t> coverage;  // rows x width, grey levels
};

// The FreeType library and its faces, opened once per file for the life of the process.
class FontLibrary {
public:
    static FontLibrary& shared() {
        static FontLibrary library;
        return library;
    }
    ~FontLibrary() {
        // Faces go before the library, because FT_Done_FreeType also destroys the faces still open
        // and closing them afterwards would use freed memory.
        for (auto& [path, face] : m_faces)
            if (face) FT_Done_Face(face);
        if (m_library) FT_Done_FreeType(m_library);
    }
    /// The face of a font file at a pixel size; nullptr when it cannot be opened.
    FT_Face face(const std::string& path, unsigned int pixelSize) {
        if (!m_library) return nullptr;
        auto it = m_faces.find(path);
        if (it == m_faces.end()) {
            // A file that fails to open is stored as a null face, so later requests for it do not
            // try the file again.
            FT_Face face = nullptr;
            if (FT_New_Face(m_library, path.c_str(), 0, &face) != 0) face = nullptr;
            it = m_faces.emplace(path, face).first;
        }
        // The size is set on every call because one face serves each label using that file, and
        // the last request wins. A width of 0 tells FreeType to use the height for both.
        if (!it->second || FT_Set_Pixel_Sizes(it->second, 0, std::max(1u, pixelSize)) != 0) return nullptr;
        return it->second;
    }

    /// The glyph `index` of `face` at `pixelSize` (the size the face is set to), rendered once.
    CachedGlyph const& glyph(FT_Face face, unsigned int pixelSize, FT_UInt index) {
        // Inserts a blank entry on first use. References into a std::map survive later insertions,
        // so the caller may hold the result while other glyphs are added. The size is part of the
        // key because one face is rendered at several sizes.
        CachedGlyph& cached = m_glyphs[std::make_tuple(face, pixelSize, index)];
        if (cached.loaded || cached.advance < 0) return cached;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
            cached.advance = -1;  // tried: not again
            return cached;
        }
        // The face has a single glyph slot that the next load overwrites, so whatever is needed
        // later is copied out of it.
        const FT_GlyphSlot g = face->glyph;
        cached.loaded = true;
        cached.advance = g->advance.x;
        cached.inkRight = g->metrics.horiBearingX + g->metrics.width;
        cached.left = g->bitmap_left;
        cached.top = g->bitmap_top;
        // A bitmap in another pixel mode is not copied: such a glyph keeps its advance but puts
        // down no ink.
        if (g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            cached.rows = g->bitmap.rows;
            cached.width = g->bitmap.width;
            // Rows are packed without padding here, whereas FreeType's rows lie pitch bytes apart,
            // which may be more than the width.
            cached.coverage.resize(size_t(cached.rows) * cached.width);
            for (unsigned int row = 0; row < cached.rows; ++row)
                for (unsigned int col = 0; col < cached.width; ++col)
                    cached.coverage[size_t(row) * cached.width + col] =
                        g->bitmap.buffer[long(row) * g->bitmap.pitch + long(col)];
        }
        return cached;
    }

private:
    FontLibrary() {
        // On failure the library stays null and face() returns nullptr for every file.
        if (FT_Init_FreeType(&m_library) != 0) m_library = nullptr;
    }
    FT_Library m_library = nullptr;
    std::map<std::string, FT_Face> m_faces;
    std::map<std::tuple<FT_Face, unsigned int, FT_UInt>, CachedGlyph> m_glyphs;
};

// A character the face lacks is drawn as the face's own shape for one (glyph 0, a box in DejaVu),
// or, where that shape is blank, as this drawn box: never left out.
struct MissingCharacterBox {
    int stroke, width, height, advance;  // whole pixels
};

// Sizes the box from the face's current pixel size. With an em of 24 and an ascender of 23 the
// stroke is 2, the width 12, the height 17 and the advance 16. The minimum of three strokes each
// way keeps a hole in the middle at tiny sizes.
MissingCharacterBox missingCharacterBox(FT_Face face) {
    const int em = int(face->size->metrics.y_ppem);
    // Adding 63 before the shift rounds 26.6 units up to whole pixels: 1474 units, just over 23
    // pixels, become 24.
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    MissingCharacterBox box;
    box.stroke = std::max(1, em / 12);
    box.width = std::max(3 * box.stroke, em / 2);
    box.height = std::max(3 * box.stroke, ascender * 3 / 4);
    box.advance = box.width + 2 * box.stroke;
    return box;
}

// Whether the face's shape for a missing character has no ink.
bool faceMissingShapeIsBlank(FT_Face face) {
    // A glyph 0 that fails to load counts as blank too, so the drawn box takes its place. Metrics
    // are enough for the answer, so nothing is rendered.
    return FT_Load_Glyph(face, 0, FT_LOAD_DEFAULT) != 0 || face->glyph->metrics.width == 0 ||
           face->glyph->metrics.height == 0;
}

// Width of a line in whole pixels: advances with kerning, or the rightmost ink when further.
// `drawnBox`: faceMissingShapeIsBlank, asked once per text by the caller (wrapping measures often).
int measureLine(FT_Face face, unsigned int pixelSize, const ccTextLine& line, bool drawnBox) {
    long pen = 0, right = 0;
    FT_UInt prev = 0;
    for (uint32_t c : line) {
        if (c == '\r') continue;  // the end of a line, like '\n'
        FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0 && drawnBox) {
            // The advance includes a margin of one stroke on both sides, so the pen after the box
            // already lies beyond its ink.
            pen += long(missingCharacterBox(face).advance) << 6;
            right = std::max(right, pen);
            // Clearing prev keeps the next character from being kerned against the one before the
            // box.
            prev = 0;
            continue;
        }
        if (prev && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, prev, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        CachedGlyph const& glyph = FontLibrary::shared().glyph(face, pixelSize, index);
        if (glyph.loaded) {
            // Ink may pass the advance: from pen 640, an inkRight of 700 and an advance of 640
            // give ink to 1340 but a pen of 1280, so a line ending there measures 21 pixels and
            // not 20.
            right = std::max(right, pen + glyph.inkRight);
            pen += glyph.advance;
        }
        prev = index;
    }
    // Rounds up, so that a partly covered last pixel still has room in the image.
    return int((std::max(pen, right) + 63) >> 6);
}

}  // namespace

CCLabelTTF::CCLabelTTF() = default;

CCLabelTTF::~CCLabelTTF() = default;

// --- Creation ---

CCLabelTTF* CCLabelTTF::create() {
    return ccCreate<CCLabelTTF>();
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize) {
    return create(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter,
                  kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize,
                               const CCSize& dimensions, CCTextAlignment hAlignment) {
    return create(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize,
                               const CCSize& dimensions, CCTextAlignment hAlignment,
                               CCVerticalTextAlignment vAlignment) {
    return ccCreate<CCLabelTTF>([&](CCLabelTTF* label) {
        return label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

bool CCLabelTTF::init() {
    return initWithString("", "Arial", 12.f);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize) {
    return initWithString(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter,
                          kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
                                const CCSize& dimensions, CCTextAlignment hAlignment) {
    return initWithString(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
                                const CCSize& dimensions, CCTextAlignment hAlignment,
                                CCVerticalTextAlignment vAlignment) {
    if (!CCSprite::init()) return false;
    m_string = string ? string : "";
    m_fontName = fontName ? fontName : "Arial";
    m_fFontSize = fontSize;
    m_tDimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // The result is not checked: when no font file is found, init still succeeds and the label has
    // its dimensions but no texture.
    updateTexture();
    return true;
}

// --- Text and layout ---

void CCLabelTTF::setString(const char* label) {
    std::string text = label ? label : "";
    // Rasterising builds a whole new image, so unchanged text stops here.
    if (text == m_string) return;
    m_string = text;
    updateTexture();
}

std::string CCLabelTTF::fontFileForName(const std::string& fontName) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    auto endsWith = [](const std::string& s, const char* suffix) {
        std::string x(suffix);
        // The length test comes first because the subtraction would wrap around for a name shorter
        // than the suffix.
        return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
    };
    if (endsWith(fontName, ".ttf") || endsWith(fontName, ".TTF")) {
        std::string path = files->fullPathForFilename(fontName.c_str());
        // A name given as a file does not fall back to DejaVu: if it is not found, the result is
        // empty.
        return files->isFileExist(path) ? path : std::string();
    }
    // The search is case-sensitive: "Arial Bold" picks the bold file, "Arial bold" the regular
    // one.
    const std::string file =
        fontName.find("Bold") != std::string::npos ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    // The plain name is tried before the one in the fonts folder, and the system folder only after
    // both.
    for (const std::string& candidate : {file, "fonts/" + file}) {
        std::string path = files->fullPathForFilename(candidate.c_str());
        if (files->isFileExist(path)) return path;
    }
    std::string system = kSystemDejaVuFolder + file;
    return files->isFileExist(system) ? system : std::string();
}

void CCLabelTTF::updateTexture() {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const std::string path = fontFileForName(m_fontName);
    // Rendering happens at the screen's pixel density: a 12 point font at scale 2 is rasterised at
    // 24 pixels. The floor of 1 covers sizes that round to zero.
    const unsigned int pixelSize = std::max(1u, unsigned(std::lround(m_fFontSize * scale)));
    FT_Face face = path.empty() ? nullptr : FontLibrary::shared().face(path, pixelSize);
    m_caretStops.assign(1, 0.f);
    if (!face || m_string.empty()) {
        if (!face && !m_string.empty()) CCLOG("CCLabelTTF: no font file for \"%s\"", m_fontName.c_str());
        // Without text or face the old image is dropped, yet the sprite keeps the requested
        // dimensions.
        setTexture(nullptr);
        setTextureRect(CCRect(0.f, 0.f, m_tDimensions.width, m_tDimensions.height));
        return;
    }

    std::vector<ccTextLine> lines = ccSplitLines(ccUTF8ToCodePoints(m_string));
    const int boxWidth = int(std::lround(m_tDimensions.width * scale));
    const int boxHeight = int(std::lround(m_tDimensions.height * scale));
    // Asked once here and passed to both measuring and drawing, so that they agree on how a
    // missing character looks and how much room it takes.
    const bool drawnBox = faceMissingShapeIsBlank(face);
    if (boxWidth > 0) {
        auto measure = [face, pixelSize, drawnBox](const ccTextLine& line) {
            return float(measureLine(face, pixelSize, line, drawnBox));
        };
        // Wrapping uses the same measure as the widths below, so a line is broken by the very
        // width it is later aligned with.
        std::vector<ccTextLine> wrapped;
        for (const ccTextLine& line : lines)
            for (ccTextLine& part : ccWrapLine(line, float(boxWidth), false, measure))
                wrapped.push_back(part);
        lines.swap(wrapped);
    }

    std::vector<int> widths;
    int textWidth = 0;
    for (const ccTextLine& line : lines) {
        widths.push_back(measureLine(face, pixelSize, line, drawnBox));
        textWidth = std::max(textWidth, widths.back());
    }
    const int lineHeight = int((face->size->metrics.height + 63) >> 6);
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const int textHeight = lineHeight * int(lines.size());
    // At least one pixel each way, since a text such as a lone carriage return measures zero wide
    // and an image needs some size.
    const int width = std::max(1, boxWidth > 0 ? boxWidth : textWidth);
    const int height = std::max(1, boxHeight > 0 ? boxHeight : textHeight);

    int top = 0;
    // May be negative when the text is taller than the box: text of 80 centred in 50 starts at
    // -15, and the bounds checks below clip what falls outside.
    if (m_vAlignment == kCCVerticalTextAlignmentCenter) top = (height - textHeight) / 2;
    if (m_vAlignment == kCCVerticalTextAlignmentBottom) top = height - textHeight;

    // White ink, premultiplied: every channel is the coverage.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    auto ink = [&pixels, width](int x, int y, uint8_t coverage) {
        // Does no bounds check of its own; callers pass only positions inside the image.
        uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        // Where glyphs overlap, the stronger coverage stays, so the faint edge of one cannot eat
        // into the solid ink of its neighbour.
        if (coverage > p[3]) p[0] = p[1] = p[2] = p[3] = coverage;
    };
    for (size_t l = 0; l < lines.size(); ++l) {
        int x0 = 0;
        if (m_hAlignment == kCCTextAlignmentCenter) x0 = (width - widths[l]) / 2;
        if (m_hAlignment == kCCTextAlignmentRight) x0 = width - widths[l];
        // Rows count downwards from the image's top: with top 0, a line height of 28 and an
        // ascender of 23, the second line's baseline is at 51.
        const int baseline = top + int(l) * lineHeight + ascender;
        // The pen stays in 26.6 units along the line, so fractions from kerning and advances add
        // up instead of being rounded away at each character.
        long pen = long(x0) << 6;
        FT_UInt prev = 0;
        // The first line's stops: the pen where each character starts (after kerning), then its end.
        const bool stops = l == 0;
        if (stops) m_caretStops.clear();
        auto stop = [&] {
            // From 26.6 units to pixels to points: a pen of 640 at scale 2 is a stop at 5.
            if (stops) m_caretStops.push_back(float(pen) / 64.f / scale);
        };
        for (uint32_t c : lines[l]) {
            if (c == '\r') {
                // A carriage return takes no room but is still one of the line's characters, so it
                // needs its own stop.
                stop();
                continue;
            }
            FT_UInt index = FT_Get_Char_Index(face, c);
            if (index == 0 && drawnBox) {
                stop();
                const MissingCharacterBox box = missingCharacterBox(face);
                // Starts one stroke in from the pen, leaving the left margin that the box's
                // advance counts.
                const int left = int(pen >> 6) + box.stroke;
                for (int row = 0; row < box.height; ++row) {
                    // The box stands on the baseline: its last row is the one just above it.
                    const int y = baseline - box.height + row;
                    for (int col = 0; col < box.width; ++col) {
                        const int x = left + col;
                        // Only the border of one stroke's thickness is inked, which leaves the box
                        // hollow.
                        const bool edge = row < box.stroke || row >= box.height - box.stroke ||
                                          col < box.stroke || col >= box.width - box.stroke;
                        if (edge && x >= 0 && x < width && y >= 0 && y < height) ink(x, y, 255);
                    }
                }
                pen += long(box.advance) << 6;
                prev = 0;
                continue;
            }
            if (prev && index && FT_HAS_KERNING(face)) {
                FT_Vector k;
                if (FT_Get_Kerning(face, prev, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
            }
            // Set even when the glyph turns out not to load, as in measureLine, so both kern the
            // next character alike.
            prev = index;
            // After kerning and before the load check, so that a glyph FreeType cannot load still
            // gets its stop.
            stop();
            CachedGlyph const& glyph = FontLibrary::shared().glyph(face, pixelSize, index);
            if (!glyph.loaded) continue;
            // The shift takes the whole pixel at or left of the pen; the fraction stays in the pen
            // for the characters that follow.
            const int gx = int(pen >> 6) + glyph.left;
            const int gy = baseline - glyph.top;
            for (unsigned int row = 0; row < glyph.rows; ++row) {
                const int y = gy + int(row);
                if (y < 0 || y >= height) continue;
                for (unsigned int col = 0; col < glyph.width; ++col) {
                    const int x = gx + int(col);
                    if (x < 0 || x >= width) continue;
                    ink(x, y, glyph.coverage[size_t(row) * glyph.width + col]);
                }
            }
            pen += glyph.advance;
        }
        // The end of the line, which makes one stop more than the first line has characters.
        stop();
    }

    CCTexture2D* texture = new CCTexture2D();
    texture->initWithPremultipliedRGBA(std::move(pixels), width, height);
    // The old texture is released only once the member points to the new one, so m_pTexture does
    // not refer to a released object in between.
    CCTexture2D* old = m_pTexture;
    m_pTexture = texture;  // the reference taken by new
    CC_SAFE_RELEASE(old);
    // The image is in pixels and the sprite in points: 200 pixels at scale 2 show as 100 points.
    setTextureRect(CCRect(0.f, 0.f, float(width) / scale, float(height) / scale));
}

void CCLabelTTF::draw() {
    // An empty label shows nothing, not the untextured sprite's solid rectangle.
    if (m_pTexture) CCSprite::draw();
}

}  // namespace fw
