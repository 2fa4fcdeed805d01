/*
 * Turns one TrueType face into a finished bitmap font held in memory: glyph metrics, kerning pairs
 * and one RGBA page. The constructor does the work in order: it opens and sizes the face, renders
 * each glyph into its own coverage bitmap, makes sure there is a visible mark for missing
 * characters, packs everything into a page and reads the kerning. Glyph list, bitmaps and face
 * indices run in parallel, so position i means the same glyph in each, and any step that adds or
 * drops a glyph must touch all three. The text description is then built from the stored results
 * without FreeType.
 */
#include "tools/fontgen/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace fontgen {

namespace {

// Empty pixels around and between glyphs, so linear filtering never bleeds a neighbour in.
constexpr int kSpacing = 1;

// FreeType gives advances and kerning in 1/64 pixel. Halves round away from zero, so 96 (1.5 px)
// becomes 2 and -96 becomes -2.
int roundedPixels(FT_Pos value26_6) {
    return int(std::lround(double(value26_6) / 64.0));
}

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

}  // namespace

// Skips 0x7F to 0x9F, which are control codes without a shape. The result is 95 + 96 + 13 = 204
// code points in ascending order, without duplicates.
std::vector<uint32_t> defaultCharacterSet() {
    std::vector<uint32_t> set;
    for (uint32_t c = 0x20; c <= 0x7E; ++c) set.push_back(c);
    for (uint32_t c = 0xA0; c <= 0xFF; ++c) set.push_back(c);
    // The punctuation typed or pasted into names beyond Latin-1: dashes, curly and low quotes,
    // single guillemets, bullet, ellipsis and the euro sign.
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Au, 0x201Cu, 0x201Du, 0x201Eu, 0x2022u,
                       0x2026u, 0x2039u, 0x203Au, 0x20ACu})
        set.push_back(c);
    return set;
}

FontAtlas::FontAtlas(const std::string& ttfPath, int pixelSize, const std::vector<uint32_t>& codepoints)
    : pixelSize_(pixelSize) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary)) throw std::runtime_error("FreeType could not start");
    // Declared before the face so that it is destroyed after it: FT_Done_FreeType also frees the
    // faces still open, and FT_Done_Face must not run on one of those.
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), ttfPath.c_str(), 0, &rawFace))
        throw std::runtime_error("cannot open font " + ttfPath);
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    // The sign is tested first, so the cast to unsigned never sees a negative size. A width of 0
    // tells FreeType to use the height for both directions.
    if (pixelSize <= 0 || FT_Set_Pixel_Sizes(face.get(), 0, FT_UInt(pixelSize)))
        throw std::runtime_error("cannot size font " + ttfPath);

    faceName_ = std::string(face->family_name ? face->family_name : "");
    if (face->style_name && std::string(face->style_name) != "Book")
        faceName_ += std::string(" ") + face->style_name;
    const FT_Size_Metrics& metrics = face->size->metrics;
    // Rounded up so that a fractional ascender still fits above the baseline: 1185/64 = 18.5 gives
    // a base of 19.
    base_ = int(std::ceil(double(metrics.ascender) / 64.0));
    lineHeight_ = int(std::ceil(double(metrics.height) / 64.0));

    std::vector<Bitmap> bitmaps;
    std::vector<FT_UInt> indices;
    // Renders glyph `index` of the face under `id`; false when FreeType cannot load it.
    auto render = [&](FT_UInt index, long id) {
        // Loads and rasterises in one call. The glyph slot belongs to the face and is overwritten
        // by the next load, which is why the coverage is copied out below.
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) return false;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& src = slot->bitmap;
        // The copy below takes one byte per pixel, which holds for the grey format only. A blank
        // glyph such as the space has no pixels to copy, so its format does not matter.
        if (src.pixel_mode != FT_PIXEL_MODE_GRAY && src.width > 0)
            throw std::runtime_error("unexpected glyph format in " + ttfPath);
        Glyph glyph;
        glyph.id = id;
        glyph.width = int(src.width);
        glyph.height = int(src.rows);
        glyph.xoffset = slot->bitmap_left;
        // FreeType measures bitmap_top upwards from the baseline, the .fnt file downwards from the
        // top of the line: base 22 and top 17 give an offset of 5.
        glyph.yoffset = base_ - slot->bitmap_top;
        glyph.xadvance = roundedPixels(slot->advance.x);
        Bitmap bitmap;
        bitmap.width = glyph.width;
        bitmap.height = glyph.height;
        bitmap.coverage.resize(size_t(glyph.width) * size_t(glyph.height));
        for (int row = 0; row < glyph.height; ++row) {
            // Rows are stepped by pitch, not width, because FreeType may pad them; the copy is
            // stored tightly.
            const unsigned char* line = src.buffer + std::ptrdiff_t(row) * src.pitch;
            std::copy(line, line + glyph.width, bitmap.coverage.begin() + std::ptrdiff_t(row) * glyph.width);
        }
        glyphs_.push_back(glyph);
        bitmaps.push_back(std::move(bitmap));
        indices.push_back(index);
        return true;
    };
    for (uint32_t id : codepoints) {
        const FT_UInt index = FT_Get_Char_Index(face.get(), id);
        // Index 0 means the face lacks the character. It is left out here, so the text drawer
        // falls back to the missing-glyph mark.
        if (index != 0) render(index, long(id));
    }
    // Glyph 0 is the face's own shape for a character it lacks.
    const bool inked = render(0, kMissingGlyphId) &&
                       std::any_of(bitmaps.back().coverage.begin(), bitmaps.back().coverage.end(),
                                   [](uint8_t a) { return a != 0; });
    if (!inked) {
        // The last glyph is the blank mark only if its render succeeded; if the load failed,
        // nothing was appended and the last entry is a real character that must stay.
        if (!glyphs_.empty() && glyphs_.back().id == kMissingGlyphId) {
            glyphs_.pop_back();
            bitmaps.pop_back();
            indices.pop_back();
        }
        addDrawnBox(bitmaps);
        // Keeps the index list aligned with the glyphs, as addDrawnBox extends only the other two.
        indices.push_back(0);
    }

    bool packed = false;
    // Tries 64x32, 64x64, 128x64, 128x128 and so on up to 2048x2048, and stops at the first page
    // that holds everything.
    for (int size = 64; size <= 2048 && !packed; size *= 2) {
        packed = pack(bitmaps, size, size / 2) || pack(bitmaps, size, size);
    }
    if (!packed) throw std::runtime_error("glyphs of " + ttfPath + " do not fit one page");

    // Only the legacy kerning table is read: pairs among printable ASCII, where labels need them.
    if (FT_HAS_KERNING(face.get())) {
        // Each ordered pair is asked for, since "AV" and "VA" may kern differently. The mark's id
        // of -1 fails the range test and so never kerns.
        for (size_t a = 0; a < glyphs_.size(); ++a) {
            if (glyphs_[a].id < 0x20 || glyphs_[a].id > 0x7E) continue;
            for (size_t b = 0; b < glyphs_.size(); ++b) {
                if (glyphs_[b].id < 0x20 || glyphs_[b].id > 0x7E) continue;
                FT_Vector delta{};
                if (FT_Get_Kerning(face.get(), indices[a], indices[b], FT_KERNING_DEFAULT, &delta)) continue;
                const int amount = roundedPixels(delta.x);
                if (amount != 0) kernings_.push_back({glyphs_[a].id, glyphs_[b].id, amount});
            }
        }
    }
}

void FontAtlas::addDrawnBox(std::vector<Bitmap>& bitmaps) {
    // A hollow box half an em wide and as tall as the capitals, its strokes a twelfth of an em.
    const int stroke = std::max(1, pixelSize_ / 12);
    // At least three strokes each way keeps the middle open at tiny sizes. With 24 pixels and a
    // base of 22 the stroke is 2, the box 12 by 16, its yoffset 6 and its advance 16.
    const int width = std::max(3 * stroke, pixelSize_ / 2);
    const int height = std::max(3 * stroke, base_ * 3 / 4);
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.coverage.assign(size_t(width) * size_t(height), 0);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            if (row < stroke || row >= height - stroke || col < stroke || col >= width - stroke)
                bitmap.coverage[size_t(row) * size_t(width) + size_t(col)] = 255;
    Glyph glyph;
    glyph.id = kMissingGlyphId;
    glyph.width = width;
    glyph.height = height;
    glyph.xoffset = stroke;
    glyph.yoffset = base_ - height;
    glyph.xadvance = width + 2 * stroke;
    glyphs_.push_back(glyph);
    bitmaps.push_back(std::move(bitmap));
}

// Returns false with the members untouched when the page is too small, so the caller can simply
// try a larger one. Positions are collected in a copy and committed only once every glyph has a
// place.
bool FontAtlas::pack(const std::vector<Bitmap>& bitmaps, int width, int height) {
    // Shelf packing, tallest first: simple, and plenty for a few hundred glyphs.
    std::vector<size_t> order(bitmaps.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indices rather than bitmaps, so the parallel lists keep their order. The first glyph
    // on a shelf is its tallest, and equal heights keep their order, which makes the layout
    // repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return bitmaps[a].height > bitmaps[b].height; });
    int x = kSpacing, y = kSpacing, shelf = 0;
    std::vector<Glyph> placed = glyphs_;
    for (size_t i : order) {
        const Bitmap& bm = bitmaps[i];
        // A blank glyph takes no room on the page but stays in the list for its advance.
        if (bm.width == 0 || bm.height == 0) {
            placed[i].x = 0;
            placed[i].y = 0;
            continue;
        }
        // Starts a new shelf when the right-hand gap would not fit. On a 64 wide page two 30 wide
        // glyphs sit at x = 1 and 32 (32 + 30 + 1 = 63), and a third wraps.
        if (x + bm.width + kSpacing > width) {
            x = kSpacing;
            y += shelf + kSpacing;
            shelf = 0;
        }
        // The width test catches a glyph too wide even for an empty shelf, which wrapping cannot
        // help.
        if (bm.width + 2 * kSpacing > width || y + bm.height + kSpacing > height) return false;
        placed[i].x = x;
        placed[i].y = y;
        x += bm.width + kSpacing;
        shelf = std::max(shelf, bm.height);
    }

    glyphs_ = std::move(placed);
    pageWidth_ = width;
    pageHeight_ = height;
    // Four bytes per pixel, all zero, so whatever no glyph covers stays fully transparent.
    page_.assign(size_t(width) * size_t(height) * 4, 0);
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& bm = bitmaps[i];
        for (int row = 0; row < bm.height; ++row) {
            for (int col = 0; col < bm.width; ++col) {
                uint8_t* px =
                    &page_[(size_t(glyphs_[i].y + row) * size_t(width) + size_t(glyphs_[i].x + col)) * 4];
                px[0] = px[1] = px[2] = 255;
                px[3] = bm.coverage[size_t(row) * size_t(bm.width) + size_t(col)];
            }
        }
    }
    return true;
}

std::string FontAtlas::fntText(const std::string& pageFile) const {
    std::ostringstream out;
    out << "info face=\"" << faceName_ << "\" size=" << pixelSize_
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing="
        << kSpacing << ',' << kSpacing << '\n';
    out << "common lineHeight=" << lineHeight_ << " base=" << base_ << " scaleW=" << pageWidth_
        << " scaleH=" << pageHeight_ << " pages=1 packed=0\n";
    out << "page id=0 file=\"" << pageFile << "\"\n";
    out << "chars count=" << glyphs_.size() << '\n';
    // Characters appear in the order they were rendered, with the missing-glyph mark last; chnl=15
    // says that a glyph uses all four channels.
    for (const Glyph& g : glyphs_) {
        out << "char id=" << g.id << " x=" << g.x << " y=" << g.y << " width=" << g.width
            << " height=" << g.height << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset
            << " xadvance=" << g.xadvance << " page=0 chnl=15\n";
    }
    out << "kernings count=" << kernings_.size() << '\n';
    for (const Kerning& k : kernings_)
        out << "kerning first=" << k.first << " second=" << k.second << " amount=" << k.amount << '\n';
    return out.str();
}

}  // namespace fontgen
