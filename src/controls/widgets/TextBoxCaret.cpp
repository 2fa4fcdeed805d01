#include "controls/widgets/TextBoxCaret.h"

#include <cctype>
#include <vector>

#include "framework/model/base/ccUTF8.h"

// --- Characters ---

size_t TextBoxCaret::characterStart(std::string const& text, size_t end) {
    // The lead byte before up to three continuation bytes. A stray continuation byte with no lead
    // in reach counts as a character.
    size_t start = end - 1;
    size_t back = 0;
    while (start > 0 && fw::isUTF8Continuation(text[start]) && back < 3) --start, ++back;
    if (fw::isUTF8Continuation(text[start])) return end - 1;
    return start;
}

size_t TextBoxCaret::characterEnd(std::string const& text, size_t at) {
    size_t end = at + 1;
    for (size_t n = 0; end < text.size() && n < 3 && fw::isUTF8Continuation(text[end]); ++n) ++end;
    return end;
}

size_t TextBoxCaret::characterCount(std::string const& text) {
    size_t count = 0;
    for (size_t end = text.size(); end > 0; end = characterStart(text, end)) ++count;
    return count;
}

void TextBoxCaret::clamp(size_t size) {
    caret = std::min(caret, size);
    anchor = std::min(anchor, size);
}

// --- Moves ---

void TextBoxCaret::move(std::string const& text, fw::CCIMECaretMove move, bool extend) {
    size_t to = caret;
    const bool collapse = !extend && hasSelection();
    switch (move) {
        case fw::CCIMECaretMove::Left:
            to = collapse ? selectionStart() : caret > 0 ? characterStart(text, caret) : 0;
            break;
        case fw::CCIMECaretMove::Right:
            to = collapse ? selectionEnd() : caret < text.size() ? characterEnd(text, caret) : text.size();
            break;
        case fw::CCIMECaretMove::Home:
            to = 0;
            break;
        case fw::CCIMECaretMove::End:
            to = text.size();
            break;
    }
    caret = to;
    if (!extend) anchor = to;
}

size_t TextBoxCaret::boundaryNear(std::string const& text, float x, Measure const& measure) {
    std::vector<size_t> stops{0};
    for (size_t at = 0; at < text.size();) stops.push_back(at = characterEnd(text, at));
    if (x <= 0.f) return 0;
    // Widths grow with the part measured: the first stop at or right of x, or the one before it.
    size_t low = 0, high = stops.size() - 1;
    if (measure(stops[high]) <= x) return stops[high];
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (measure(stops[middle]) < x)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0) return 0;
    const float right = measure(stops[low]), left = measure(stops[low - 1]);
    return x - left <= right - x ? stops[low - 1] : stops[low];
}

void TextBoxCaret::selectWordAt(std::string const& text, float x, bool secure, Measure const& measure) {
    if (text.empty()) return;
    if (secure) {
        anchor = 0;
        caret = text.size();
        return;
    }
    // The character under x: the one that starts at the nearest boundary when x lies right of it.
    size_t at = boundaryNear(text, x, measure);
    if (at == text.size() || (at > 0 && x < measure(at))) at = characterStart(text, at);
    auto kind = [&](size_t i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || std::isalnum(c) || c == '_') return 0;  // letters of any script, digits
        if (c == ' ') return 1;
        return 2;
    };
    const int k = kind(at);
    size_t start = at, end = characterEnd(text, at);
    while (start > 0) {
        const size_t before = characterStart(text, start);
        if (kind(before) != k) break;
        start = before;
    }
    while (end < text.size() && kind(end) == k) end = characterEnd(text, end);
    anchor = start;
    caret = end;
}
