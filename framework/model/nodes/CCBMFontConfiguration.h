// CCBMFontConfiguration: the contents of an AngelCode bitmap font (.fnt, text format).
//
// parse() is pure: it reads the text of a .fnt file and fills the glyph table, the kerning pairs,
// the line height and the page file names; the file is untrusted and a malformed line makes the
// whole parse fail. A glyph with the id -1 is the font's mark for the characters it lacks.
// createWithFNTFile() looks the file up, parses it once and caches the result.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/CCObject.h"

namespace fw {

/// One glyph: its rectangle in the page image (pixels, origin top-left) and its metrics.
struct ccBMFontDef {
    uint32_t charID = 0;
    CCRect rect;
    int xOffset = 0;
    int yOffset = 0;
    int xAdvance = 0;
    int page = 0;
};

class CCBMFontConfiguration : public CCObject {
public:
    /// The parsed font of a .fnt file (cached by full path); nullptr when unreadable or malformed.
    static CCBMFontConfiguration* createWithFNTFile(const char* fntFile);
    static void purgeCachedData();

    /// Parses .fnt text; false (and an empty configuration) when it is malformed.
    bool parse(const std::string& text);

    const ccBMFontDef* glyph(uint32_t charID) const;
    /// The mark drawn for a character the font lacks (the glyph of id -1), or nullptr.
    const ccBMFontDef* missingGlyph() const { return m_hasMissingGlyph ? &m_missingGlyph : nullptr; }
    /// The glyph of the character, or the mark when the font lacks it (nullptr without one).
    const ccBMFontDef* glyphOrMark(uint32_t charID) const;
    /// The charID the mark carries: no character's, so no kerning pair names it.
    static constexpr uint32_t kMissingGlyphID = 0xFFFFFFFFu;
    /// Extra advance between two characters (0 when the pair has none).
    int kerning(uint32_t first, uint32_t second) const;
    int getCommonHeight() const { return m_commonHeight; }
    /// Page image file names by page id, as written in the file (relative to the .fnt's folder).
    const std::map<int, std::string>& getPages() const { return m_pages; }
    /// Full path of the .fnt this was read from ("" when parsed from text).
    const std::string& getFntPath() const { return m_fntPath; }
    size_t glyphCount() const { return m_glyphs.size(); }

private:
    bool parseLine(const std::string& line);

    std::map<uint32_t, ccBMFontDef> m_glyphs;
    std::map<uint64_t, int> m_kerning;
    std::map<int, std::string> m_pages;
    ccBMFontDef m_missingGlyph;
    bool m_hasMissingGlyph = false;
    int m_commonHeight = 0;
    int m_base = 0;
    std::string m_fntPath;
};

}  // namespace fw
