#include "shell/LabelFit.h"

#include <vector>

#include "framework/model/nodes/CCLabelBMFont.h"

namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void LabelFit::fitWidth(fw::CCLabelBMFont& label, std::string const& text, float maxWidth) {
    const bool longer = text.size() > kLongestShown;
    if (!longer) {
        label.setString(text.c_str());
        if (label.getContentSize().width <= maxWidth) return;
    }
    std::string head = text.substr(0, longer ? kLongestShown + 1 : text.size());
    if (longer) head.resize(withoutLastCharacter(head));

    // Where each possible cut falls: after 0, 1, 2 ... whole characters of the head.
    std::vector<size_t> cuts{0};
    for (size_t i = 1; i <= head.size(); ++i)
        if (i == head.size() || !isContinuationByte(head[i])) cuts.push_back(i);
    // A shorter start is never wider, so the longest one that fits is found by halving.
    auto fits = [&](size_t cut) {
        label.setString((head.substr(0, cuts[cut]) + "...").c_str());
        return label.getContentSize().width <= maxWidth;
    };
    size_t good = 0, bad = cuts.size();
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        (fits(mid) ? good : bad) = mid;
    }
    label.setString((head.substr(0, cuts[good]) + "...").c_str());
}

size_t LabelFit::withoutLastCharacter(std::string const& text) {
    size_t end = text.size();
    if (end == 0) return 0;
    --end;
    // Continuation bytes go with the lead byte before them.
    while (end > 0 && isContinuationByte(text[end])) --end;
    return end;
}
