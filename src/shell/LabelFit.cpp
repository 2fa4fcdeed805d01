#include "shell/LabelFit.h"

#include <algorithm>
#include <vector>

#include "framework/model/base/ccUTF8.h"
#include "framework/model/nodes/CCLabelBMFont.h"

void LabelFit::fitWidth(fw::CCLabelBMFont& label, std::string const& text, float maxWidth, size_t maxBytes) {
    fit(label, text, maxBytes,
        [maxWidth](fw::CCLabelBMFont const& shown) { return shown.getContentSize().width <= maxWidth; });
}

void LabelFit::fitHeight(fw::CCLabelBMFont& label, std::string const& text, float maxHeight,
                         size_t maxBytes) {
    fit(label, text, maxBytes, [maxHeight](fw::CCLabelBMFont const& shown) {
        return shown.getContentSize().height * shown.getScaleY() <= maxHeight;
    });
}

void LabelFit::balanceLines(fw::CCLabelBMFont& label, float maxWidth) {
    label.setWidth(maxWidth);
    const float height = label.getContentSize().height;
    if (height <= 0.f) return;
    // Fewer points of width never mean fewer lines: halve the gap down to a point.
    float narrowest = 0.f, keeps = maxWidth;
    while (keeps - narrowest > 1.f) {
        const float width = (narrowest + keeps) * 0.5f;
        label.setWidth(width);
        (label.getContentSize().height > height ? narrowest : keeps) = width;
    }
    label.setWidth(keeps);
}

void LabelFit::fit(fw::CCLabelBMFont& label, std::string const& text, size_t maxBytes, Fits const& fits) {
    const bool longer = text.size() > maxBytes;
    if (!longer) {
        label.setString(text.c_str());
        if (fits(label)) return;
    }
    const std::string head = longer ? wholeCharactersWithin(text, maxBytes) : text;

    // Where each possible cut falls: after 0, 1, 2 ... whole characters of the head.
    std::vector<size_t> cuts{0};
    for (size_t i = 1; i <= head.size(); ++i)
        if (i == head.size() || !fw::isUTF8Continuation(head[i])) cuts.push_back(i);
    // A shorter start never takes more room, so the longest one that fits is found by halving.
    auto startFits = [&](size_t cut) {
        label.setString((head.substr(0, cuts[cut]) + "...").c_str());
        return fits(label);
    };
    size_t good = 0, bad = cuts.size();
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        (startFits(mid) ? good : bad) = mid;
    }
    label.setString((head.substr(0, cuts[good]) + "...").c_str());
}

namespace {

/// Where the character after the first `count` characters starts (the text's size past its end).
size_t byteAfterFirstCharacters(std::string const& text, size_t count) {
    for (size_t i = 0; i < text.size(); ++i)
        if (!fw::isUTF8Continuation(text[i]) && count-- == 0) return i;
    return text.size();
}

/// Where the last `count` characters start (0 when the text has no more).
size_t byteOfLastCharacters(std::string const& text, size_t count) {
    size_t i = text.size();
    while (count > 0 && i > 0)
        if (!fw::isUTF8Continuation(text[--i])) --count;
    return i;
}

}  // namespace

size_t LabelFit::characterCount(std::string const& text) {
    size_t count = 0;
    for (char c : text)
        if (!fw::isUTF8Continuation(c)) ++count;
    return count;
}

std::string LabelFit::keepingEnds(std::string const& text, size_t characters) {
    if (characterCount(text) <= characters) return text;
    const size_t tail = characters / 3;
    const size_t head = characters - tail;
    return text.substr(0, byteAfterFirstCharacters(text, head)) + "..." +
           text.substr(byteOfLastCharacters(text, tail));
}

void LabelFit::fitWidthKeepingEnds(fw::CCLabelBMFont& label, std::string const& text, float maxWidth,
                                   size_t maxCharacters) {
    fitKeepingEnds(
        label, text, std::min(maxCharacters, kLongestKept),
        [maxWidth](fw::CCLabelBMFont const& shown) { return shown.getContentSize().width <= maxWidth; });
}

void LabelFit::fitHeightKeepingEnds(fw::CCLabelBMFont& label, std::string const& text, float maxHeight,
                                    size_t maxCharacters) {
    fitKeepingEnds(label, text, maxCharacters, [maxHeight](fw::CCLabelBMFont const& shown) {
        return shown.getContentSize().height * shown.getScaleY() <= maxHeight;
    });
}

void LabelFit::fitKeepingEnds(fw::CCLabelBMFont& label, std::string const& text, size_t maxCharacters,
                              Fits const& fits) {
    const size_t characters = characterCount(text);
    const size_t most = std::min(maxCharacters, kLongestShown);
    if (characters <= most) {
        label.setString(text.c_str());
        if (fits(label)) return;
    }
    // Fewer kept characters never take more room, so the most that fit are found by halving.
    size_t good = 0, bad = std::min(characters, most + 1);
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        label.setString(keepingEnds(text, mid).c_str());
        (fits(label) ? good : bad) = mid;
    }
    label.setString(keepingEnds(text, good).c_str());
}

std::string LabelFit::wholeCharactersWithin(std::string const& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // The character that the limit reaches into, or that starts right at it, goes.
    return text.substr(0, fw::utf8CutBefore(text, maxBytes));
}

size_t LabelFit::withoutLastCharacter(std::string const& text) {
    return text.empty() ? 0 : fw::utf8CutBefore(text, text.size() - 1);
}
