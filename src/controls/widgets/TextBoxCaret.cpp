#include "controls/widgets/TextBoxCaret.h"

#include <cctype>

#include "framework/model/base/ccUTF8.h"

// --- Characters ---

// A character is a well-formed UTF-8 sequence, or a byte of its own where none starts (as the label
// draws it: one mark for it), so Left, Right, Backspace and Delete all step over the same bytes.

size_t TextBoxCaret::characterEnd(std::string const& text, size_t at) {
    return at + std::max<size_t>(1, fw::utf8SequenceLength(text, at));
}

size_t TextBoxCaret::characterStart(std::string const& text, size_t end) {
    // A sequence that ends here starts with a byte no continuation byte could be, so no character
    // that the walk from the text's start makes can hold its start: both walks agree.
    for (size_t back = 2; back <= 4 && back <= end; ++back)
        if (fw::utf8SequenceLength(text, end - back) == back) return end - back;
    return end - 1;
}

size_t TextBoxCaret::characterCount(std::string const& text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at = characterEnd(text, at)) ++count;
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

// --- Measures ---

void TextBoxCaret::measure(std::string const& text, std::vector<float> const& stops) {
    m_bounds.assign(1, 0);
    for (size_t at = 0; at < text.size();) m_bounds.push_back(at = characterEnd(text, at));
    m_xs.resize(m_bounds.size());
    // A label that laid out fewer stops (no font) leaves the rest at its last one.
    float last = 0.f;
    for (size_t i = 0; i < m_xs.size(); ++i) m_xs[i] = last = i < stops.size() ? stops[i] : last;
}

float TextBoxCaret::xAt(size_t at) const {
    const size_t i = size_t(std::lower_bound(m_bounds.begin(), m_bounds.end(), at) - m_bounds.begin());
    return m_xs[std::min(i, m_xs.size() - 1)];
}

size_t TextBoxCaret::boundaryNear(float x) const {
    // The first stop at or right of x, or the one before it when x lies nearer to that one.
    const size_t i = size_t(std::lower_bound(m_xs.begin(), m_xs.end(), x) - m_xs.begin());
    if (i == 0) return 0;
    if (i == m_xs.size()) return m_bounds.back();
    return x - m_xs[i - 1] <= m_xs[i] - x ? m_bounds[i - 1] : m_bounds[i];
}

void TextBoxCaret::selectWordAt(std::string const& text, float x, bool secure) {
    if (text.empty()) return;
    if (secure) {
        anchor = 0;
        caret = text.size();
        return;
    }
    // The character under x: the one that starts at the nearest boundary when x lies right of it.
    size_t at = boundaryNear(x);
    if (at == text.size() || (at > 0 && x < xAt(at))) at = characterStart(text, at);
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
