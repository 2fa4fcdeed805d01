#include "shell/LabelFit.h"

#include <vector>

#include "framework/model/nodes/CCLabelBMFont.h"

namespace {

bool isUtf8ContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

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
        if (i == head.size() || !isUtf8ContinuationByte(head[i])) cuts.push_back(i);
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
    std::string head = text.substr(0, maxBytes + 1);
    head.resize(withoutLastCharacter(head));
    return head;
}

size_t LabelFit::withoutLastCharacter(std::string const& text) {
    size_t end = text.size();
    if (end == 0) return 0;
    --end;
    // Continuation bytes go with the lead byte before them.
    while (end > 0 && isUtf8ContinuationByte(text[end])) --end;
    return end;
}
