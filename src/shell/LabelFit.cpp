#include "shell/LabelFit.h"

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

std::string LabelFit::wholeCharactersWithin(std::string const& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // The character that the limit reaches into, or that starts right at it, goes.
    return text.substr(0, fw::utf8CutBefore(text, maxBytes));
}

size_t LabelFit::withoutLastCharacter(std::string const& text) {
    return text.empty() ? 0 : fw::utf8CutBefore(text, text.size() - 1);
}
