// PanelLoader: frames, automatic layout and colours. Pure arithmetic on the panel file's texts.
#include <tinyxml.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/panel/PanelAttributes.h"
#include "controls/panel/PanelLoader.h"

namespace {

using Attr = PanelAttributes;

// Frame, layout and colour texts are read from their first 63 characters only.
constexpr size_t kMaxFrameText = 63;

bool contains(std::string const& s, char c) {
    return s.find(c) != std::string::npos;
}

/// The four parts of a frame text x "," y ";" w "," h; false when a separator is missing.
struct FrameText {
    std::string x, y, w, h;
};

bool splitFrame(std::string text, FrameText& out) {
    if (text.size() > kMaxFrameText) text.resize(kMaxFrameText);
    const size_t c1 = text.find(',');
    if (c1 == std::string::npos) return false;
    const size_t s1 = text.find(';', c1 + 1);
    if (s1 == std::string::npos) return false;
    const size_t c2 = text.find(',', s1 + 1);
    if (c2 == std::string::npos) return false;
    out.x = text.substr(0, c1);
    out.y = text.substr(c1 + 1, s1 - c1 - 1);
    out.w = text.substr(s1 + 1, c2 - s1 - 1);
    out.h = text.substr(c2 + 1);
    return true;
}

const FrameText kCentredFullSize{"50%", "50%", "100%", "100%"};

/// Whether the element or one of its ancestor elements has the attribute.
bool inherited(TiXmlElement const* element, char const* name) {
    for (TiXmlNode const* node = element; node; node = node->Parent()) {
        TiXmlElement const* e = node->ToElement();
        if (e && e->Attribute(name)) return true;
    }
    return false;
}

/// Position along an axis of `extent` points with cells of `cell` points.
float position(std::string const& text, float extent, float cell) {
    const float n = static_cast<float>(Attr::leadingInt(text));
    if (contains(text, '%')) return n * 0.01f * extent;
    // n cells back from the far edge, so "1~" is the last cell's start on a grid axis and 1 point
    // short of the edge on an absolute one.
    if (contains(text, '~')) return extent - n * cell;
    return n * cell;
}

float length(std::string const& text, float extent, float cell) {
    const float n = static_cast<float>(Attr::leadingInt(text));
    if (contains(text, '%')) return n * 0.01f * extent;
    return n * cell;
}

/// "x,y;w,h" with six decimals, as "%f" writes them in the C locale whatever the process locale.
std::string formatLayout(float x, float y, float w, float h) {
    std::string out;
    const float values[4] = {x, y, w, h};
    const char separators[4] = {',', ';', ',', '\0'};
    for (int i = 0; i < 4; ++i) {
        char buffer[64];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::fixed, 6);
        out.append(buffer, result.ec == std::errc() ? result.ptr : buffer);
        if (separators[i]) out += separators[i];
    }
    return out;
}

/// A weight from the text before "*"; zero, negative or no number counts 1.
float weightOf(std::string const& text) {
    const int n = Attr::leadingInt(text);
    return n > 0 ? static_cast<float>(n) : 1.f;
}

/// How `count` members share an axis of `extent` points, `fixed` of them taken by members of fixed
/// size: with weighted members the gaps (between members and at both ends) are `pad` and the
/// weighted ones share what is left; without, the gaps share all the free room.
struct Spread {
    float gap;
    float free;
};

Spread spreadAlong(float extent, float fixed, float weights, size_t count, float pad) {
    const float gaps = static_cast<float>(count) + 1.f;
    const float free = extent - fixed;
    if (weights != 0.f) return Spread{pad, free - gaps * pad};
    return Spread{free / gaps, free};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Reads `count` bytes of two hex digits each; false when a digit is not hexadecimal.
bool readHex(std::string const& text, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        const int hi = hexDigit(text[2 * i]);
        const int lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

std::vector<std::string> commaParts(std::string text) {
    if (text.size() > kMaxFrameText) text.resize(kMaxFrameText);
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

uint8_t low8(int value) {
    return static_cast<uint8_t>(static_cast<unsigned int>(value) & 0xFFu);
}

}  // namespace

// ============================================================================================
// Frames
// ============================================================================================

void PanelLoader::componentFrame(TiXmlElement const* element, fw::CCSize parentSize, fw::CCRect& frame) {
    const bool absX = inherited(element, "_absX");
    const bool absY = inherited(element, "_absY");

    const char* layoutText = element->Attribute("_layout");
    const char* posText = element->Attribute("pos");
    const char* text = layoutText ? layoutText : (posText ? posText : "");

    FrameText parts;
    bool fromLayout = layoutText != nullptr;
    if (!splitFrame(text, parts)) {
        parts = kCentredFullSize;
        fromLayout = false;
    }
    if (fromLayout) {
        frame = fw::CCRect(
            static_cast<float>(Attr::leadingInt(parts.x)), static_cast<float>(Attr::leadingInt(parts.y)),
            static_cast<float>(Attr::leadingInt(parts.w)), static_cast<float>(Attr::leadingInt(parts.h)));
        return;
    }
    PanelLoader const* loader = getInstance();
    const float cw = absX ? 1.f : loader->cellWidth;
    const float ch = absY ? 1.f : loader->cellHeight;
    frame = fw::CCRect(position(parts.x, parentSize.width, cw), position(parts.y, parentSize.height, ch),
                       length(parts.w, parentSize.width, cw), length(parts.h, parentSize.height, ch));
}

// ============================================================================================
// Automatic layout
// ============================================================================================

void PanelLoader::layoutSubComponents(TiXmlElement* element, fw::CCRect rect, PanelInfo&) {
    struct Member {
        TiXmlElement* child;
        fw::CCRect frame;
        bool weighted;
        float weight;
    };
    std::vector<Member> row, column;
    float rowWeights = 0.f, columnWeights = 0.f;
    float rowFixed = 0.f, columnFixed = 0.f;
    const fw::CCSize size = rect.size;

    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* pos = child->Attribute("pos");
        if (!pos) continue;
        FrameText parts;
        if (!splitFrame(pos, parts)) parts = kCentredFullSize;
        if (contains(parts.w, '!')) child->SetAttribute("_absX", "true");
        if (contains(parts.h, '!')) child->SetAttribute("_absY", "true");
        const bool inRow = parts.x == "$";
        const bool inColumn = !inRow && parts.y == "$";
        Member m{child, fw::CCRect(), false, 0.f};
        componentFrame(child, size, m.frame);
        if (inRow) {
            m.weighted = contains(parts.w, '*');
            if (m.weighted) {
                m.weight = weightOf(parts.w);
                rowWeights += m.weight;
            } else {
                rowFixed += m.frame.size.width;
            }
            row.push_back(m);
        } else if (inColumn) {
            m.weighted = contains(parts.h, '*');
            if (m.weighted) {
                m.weight = weightOf(parts.h);
                columnWeights += m.weight;
            } else {
                columnFixed += m.frame.size.height;
            }
            column.push_back(m);
        }
    }

    const float pad = Attr::number(element, "pad", 0.f);

    if (!row.empty()) {
        const Spread spread = spreadAlong(size.width, rowFixed, rowWeights, row.size(), pad);
        float used = 0.f;
        for (size_t i = 0; i < row.size(); ++i) {
            const Member& m = row[i];
            const float width = m.weighted ? m.weight * spread.free / rowWeights : m.frame.size.width;
            const float x = width / 2.f + static_cast<float>(i + 1) * spread.gap + used;
            m.child->SetAttribute("_layout", formatLayout(x, m.frame.origin.y, width, m.frame.size.height));
            used += width;
        }
    }

    if (!column.empty()) {
        const Spread spread = spreadAlong(size.height, columnFixed, columnWeights, column.size(), pad);
        // Placed from the bottom up, so the first child in the file ends at the top.
        float used = 0.f;
        int k = 1;
        for (auto it = column.rbegin(); it != column.rend(); ++it, ++k) {
            const Member& m = *it;
            const float height = m.weighted ? m.weight * spread.free / columnWeights : m.frame.size.height;
            const float y = height / 2.f + static_cast<float>(k) * spread.gap + used;
            m.child->SetAttribute("_layout", formatLayout(m.frame.origin.x, y, m.frame.size.width, height));
            used += height;
        }
    }
}

// ============================================================================================
// Colours
// ============================================================================================

fw::ccColor3B PanelLoader::colorFromString(char const* text) {
    if (!text) return fw::ccWHITE;
    const std::vector<std::string> parts = commaParts(text);
    if (parts.size() >= 3)
        return fw::ccc3(low8(Attr::leadingInt(parts[0])), low8(Attr::leadingInt(parts[1])),
                        low8(Attr::leadingInt(parts[2])));
    const std::string s(text);
    uint8_t rgb[3];
    if (s.size() == 6 && readHex(s, 3, rgb)) return fw::ccc3(rgb[0], rgb[1], rgb[2]);
    return fw::ccWHITE;
}

fw::ccColor4B PanelLoader::colorAndAlphaFromString(char const* text) {
    if (!text) return fw::ccc4(255, 255, 255, 255);
    const std::string s(text);
    if (contains(s, ',')) {
        const fw::ccColor3B rgb = colorFromString(text);
        const std::vector<std::string> parts = commaParts(s);
        // Only a fourth number is an alpha; "r,g,b" is an opaque colour.
        const uint8_t alpha = parts.size() >= 4 ? low8(Attr::leadingInt(parts.back())) : 255;
        return fw::ccc4(rgb.r, rgb.g, rgb.b, alpha);
    }
    uint8_t rgba[4];
    if (s.size() == 8 && readHex(s, 4, rgba)) return fw::ccc4(rgba[0], rgba[1], rgba[2], rgba[3]);
    // Six hex digits are an opaque colour; anything else is opaque white.
    const fw::ccColor3B rgb = colorFromString(text);
    return fw::ccc4(rgb.r, rgb.g, rgb.b, 255);
}

// ============================================================================================
// Image scaling
// ============================================================================================

fw::CCPoint PanelLoader::imageScale(std::string const& stretchMode, fw::CCSize texture, fw::CCSize frame) {
    if (texture.width <= 0.f || texture.height <= 0.f) return fw::CCPoint(1.f, 1.f);
    if (stretchMode == "fill") return fw::CCPoint(frame.width / texture.width, frame.height / texture.height);
    if (stretchMode == "aspect-fit") {
        const float aspect = texture.width / texture.height;
        if (frame.height <= 0.f || frame.width / frame.height > aspect)
            return fw::CCPoint(aspect * frame.height / texture.width, frame.height / texture.height);
        return fw::CCPoint(frame.width / texture.width, frame.width / aspect / texture.height);
    }
    return fw::CCPoint(1.f, 1.f);
}
