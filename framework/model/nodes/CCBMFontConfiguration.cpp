/*
 * Turns the text of a .fnt file into lookup tables for glyphs, kerning and pages.
 * createWithFNTFile() resolves the name to a full path and returns the cached configuration, or
 * else reads the file and runs parse(), which hands each line to parseLine(); that splits it with
 * tokenize() and range-checks numbers with readInt(). The cache owns the reference made by new, so
 * callers get a borrowed pointer and must retain what they keep beyond purgeCachedData().
 */
#include "framework/model/nodes/CCBMFontConfiguration.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "framework/model/resources/CCFileUtils.h"

namespace fw {

namespace {

std::map<std::string, CCBMFontConfiguration*>& cache() {
    static std::map<std::string, CCBMFontConfiguration*> configurations;
    return configurations;
}

// Splits `tag key=value key="quoted value" ...` into the tag and its pairs; false when a quote
// is not closed.
bool tokenize(const std::string& line, std::string& tag, std::map<std::string, std::string>& pairs) {
    // For `page id=0 file="my font.png"` the tag is `page` and the pairs are id with 0 and file
    // with `my font.png`. A quoted value ends at the next quote, with no escapes. A key without
    // '=' gets an empty value, and a repeated key keeps its last one.
    size_t i = 0;
    const size_t n = line.size();
    auto skipSpace = [&] {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    skipSpace();
    size_t start = i;
    while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
    tag = line.substr(start, i - start);
    while (true) {
        skipSpace();
        if (i >= n) return true;
        start = i;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key = line.substr(start, i - start);
        std::string value;
        if (i < n && line[i] == '=') {
            ++i;
            if (i < n && line[i] == '"') {
                size_t close = line.find('"', i + 1);
                if (close == std::string::npos) return false;
                value = line.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                start = i;
                while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
                value = line.substr(start, i - start);
            }
        }
        pairs[key] = value;
    }
}

// A whole decimal integer within [lo, hi].
bool readInt(const std::map<std::string, std::string>& pairs, const char* key, long lo, long hi, long& out) {
    auto it = pairs.find(key);
    if (it == pairs.end() || it->second.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(it->second.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12px" leaves end at 'p' and fails.
    // errno catches numbers too large for a long. `out` is written on success only, so a caller's
    // default survives a failure.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

constexpr long kMaxCoordinate = 65535;
constexpr long kMaxCodePoint = 0x10FFFF;

}  // namespace

CCBMFontConfiguration* CCBMFontConfiguration::createWithFNTFile(const char* fntFile) {
    if (!fntFile) return nullptr;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string path = files->fullPathForFilename(fntFile);
    auto it = cache().find(path);
    if (it != cache().end()) return it->second;

    std::vector<unsigned char> bytes;
    // A failure leaves no cache entry, so the next call for this path tries the file again.
    if (!files->readFile(path, bytes)) return nullptr;
    auto* config = new CCBMFontConfiguration();
    if (!config->parse(std::string(bytes.begin(), bytes.end()))) {
        config->release();
        return nullptr;
    }
    config->m_fntPath = path;
    cache()[path] = config;
    return config;
}

void CCBMFontConfiguration::purgeCachedData() {
    // Gives up the cache's own reference. A configuration retained elsewhere lives on, and the
    // next request for its path parses a new one.
    for (auto& [path, config] : cache()) config->release();
    cache().clear();
}

bool CCBMFontConfiguration::parse(const std::string& text) {
    m_glyphs.clear();
    m_kerning.clear();
    m_pages.clear();
    m_commonHeight = m_base = 0;
    m_hasMissingGlyph = false;
    std::istringstream in(text);
    std::string line;
    bool sawCommon = false;
    while (std::getline(in, line)) {
        // getline removes only the '\n'; with CRLF line ends the '\r' would stick to the last
        // value and make readInt() reject it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("common ", 0) == 0) sawCommon = true;
        if (!parseLine(line)) {
            m_glyphs.clear();
            m_kerning.clear();
            m_pages.clear();
            m_hasMissingGlyph = false;
            return false;
        }
    }
    return sawCommon && !m_pages.empty();
}

bool CCBMFontConfiguration::parseLine(const std::string& line) {
    std::string tag;
    std::map<std::string, std::string> pairs;
    if (!tokenize(line, tag, pairs)) return false;
    long v = 0;
    if (tag == "common") {
        if (!readInt(pairs, "lineHeight", 0, kMaxCoordinate, v)) return false;
        m_commonHeight = int(v);
        // A missing or malformed base is tolerated, unlike lineHeight; parse() has already set
        // m_base to 0.
        if (readInt(pairs, "base", 0, kMaxCoordinate, v)) m_base = int(v);
    } else if (tag == "page") {
        long id = 0;
        auto file = pairs.find("file");
        if (!readInt(pairs, "id", 0, 255, id) || file == pairs.end() || file->second.empty()) return false;
        m_pages[int(id)] = file->second;
    } else if (tag == "char") {
        ccBMFontDef def;
        long id, x, y, w, h, xo, yo, xa, page = 0;
        if (!readInt(pairs, "id", -1, kMaxCodePoint, id) || !readInt(pairs, "x", 0, kMaxCoordinate, x) ||
            !readInt(pairs, "y", 0, kMaxCoordinate, y) || !readInt(pairs, "width", 0, kMaxCoordinate, w) ||
            !readInt(pairs, "height", 0, kMaxCoordinate, h) ||
            !readInt(pairs, "xoffset", -kMaxCoordinate, kMaxCoordinate, xo) ||
            !readInt(pairs, "yoffset", -kMaxCoordinate, kMaxCoordinate, yo) ||
            !readInt(pairs, "xadvance", -kMaxCoordinate, kMaxCoordinate, xa))
            return false;
        // The one optional field: when absent, page keeps its 0, but a value that is present and
        // malformed fails the line.
        if (pairs.count("page") && !readInt(pairs, "page", 0, 255, page)) return false;
        def.charID = id < 0 ? kMissingGlyphID : uint32_t(id);
        def.rect = CCRect(float(x), float(y), float(w), float(h));
        def.xOffset = int(xo);
        def.yOffset = int(yo);
        def.xAdvance = int(xa);
        def.page = int(page);
        // The mark is stored apart from m_glyphs, so glyph() does not find it and glyphCount()
        // leaves it out.
        if (id < 0) {
            m_missingGlyph = def;
            m_hasMissingGlyph = true;
        } else {
            m_glyphs[def.charID] = def;
        }
    } else if (tag == "kerning") {
        long first, second, amount;
        if (!readInt(pairs, "first", 0, kMaxCodePoint, first) ||
            !readInt(pairs, "second", 0, kMaxCodePoint, second) ||
            !readInt(pairs, "amount", -kMaxCoordinate, kMaxCoordinate, amount))
            return false;
        // Code points up to 0x10FFFF fit in 32 bits, so each ordered pair has its own key: (65,
        // 86) gives 65 * 2^32 + 86, and (86, 65) a different one.
        m_kerning[(uint64_t(first) << 32) | uint64_t(second)] = int(amount);
    }
    // "info", "chars", "kernings" and unknown lines carry nothing the layout needs.
    return true;
}

const ccBMFontDef* CCBMFontConfiguration::glyph(uint32_t charID) const {
    auto it = m_glyphs.find(charID);
    // The pointer leads into the map and holds until the next parse() or the end of this object.
    return it == m_glyphs.end() ? nullptr : &it->second;
}

const ccBMFontDef* CCBMFontConfiguration::glyphOrMark(uint32_t charID) const {
    const ccBMFontDef* found = glyph(charID);
    return found ? found : missingGlyph();
}

int CCBMFontConfiguration::kerning(uint32_t first, uint32_t second) const {
    // The key must be built exactly as in parseLine(), with the first character in the high half.
    auto it = m_kerning.find((uint64_t(first) << 32) | uint64_t(second));
    return it == m_kerning.end() ? 0 : it->second;
}

}  // namespace fw
