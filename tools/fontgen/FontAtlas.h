// FontAtlas: one bitmap font rendered from a TrueType face into a single page.
//
// Renders a fixed character set with FreeType, packs the glyphs into the smallest power-of-two page
// that holds them, and describes the result as an AngelCode text .fnt file. The page is white with the
// glyph coverage in alpha, so a label's colour is a plain tint. Besides the characters asked for, the
// font carries the mark a label draws for any character it lacks: the face's own missing-glyph shape
// (a box, in DejaVu), or a drawn box when that shape has no ink. Used by the fontgen tool only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

class FontAtlas {
public:
    /// The .fnt id of the mark for characters the font lacks.
    static constexpr long kMissingGlyphId = -1;

    /// One packed glyph, in page pixels and pen offsets as the .fnt file states them.
    struct Glyph {
        long id = 0;  ///< a code point, or kMissingGlyphId
        int x = 0, y = 0, width = 0, height = 0;
        int xoffset = 0, yoffset = 0, xadvance = 0;
    };
    struct Kerning {
        long first = 0, second = 0;
        int amount = 0;
    };

    /// Renders `codepoints` of the face in `ttfPath` at `pixelSize` pixels per em. Throws
    /// std::runtime_error naming the file when FreeType cannot open it or the glyphs do not fit.
    FontAtlas(const std::string& ttfPath, int pixelSize, const std::vector<uint32_t>& codepoints);

    /// The AngelCode text description; `pageFile` is the page's file name as the .fnt refers to it.
    std::string fntText(const std::string& pageFile) const;

    // --- Page ---
    int pageWidth() const { return pageWidth_; }
    int pageHeight() const { return pageHeight_; }
    /// RGBA rows, top row first.
    const std::vector<uint8_t>& pageRgba() const { return page_; }

    // --- Metrics ---
    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    const std::vector<Kerning>& kernings() const { return kernings_; }
    int lineHeight() const { return lineHeight_; }
    int base() const { return base_; }

private:
    struct Bitmap {
        int width = 0, height = 0;
        std::vector<uint8_t> coverage;
    };
    /// Appends the drawn box that marks a character the font lacks, for a face whose own shape is blank.
    void addDrawnBox(std::vector<Bitmap>& bitmaps);
    bool pack(const std::vector<Bitmap>& bitmaps, int width, int height);

    std::string faceName_;
    int pixelSize_ = 0;
    int lineHeight_ = 0;
    int base_ = 0;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    std::vector<Glyph> glyphs_;
    std::vector<Kerning> kernings_;
    std::vector<uint8_t> page_;
};

/// The characters every generated font carries: printable ASCII, printable Latin-1 and the common
/// punctuation beyond it (en and em dash, curly quotes, ellipsis, euro and a few more).
std::vector<uint32_t> defaultCharacterSet();

}  // namespace fontgen
