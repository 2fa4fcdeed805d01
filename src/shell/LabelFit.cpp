#include "shell/LabelFit.h"

#include "framework/model/nodes/CCLabelBMFont.h"

void LabelFit::fitWidth(fw::CCLabelBMFont& label, std::string const& text, float maxWidth) {
    label.setString(text.c_str());
    std::string shown = text;
    while (label.getContentSize().width > maxWidth && !shown.empty()) {
        shown.resize(withoutLastCharacter(shown));
        label.setString((shown + "...").c_str());
    }
}

size_t LabelFit::withoutLastCharacter(std::string const& text) {
    size_t end = text.size();
    if (end == 0) return 0;
    --end;
    // Continuation bytes go with the lead byte before them.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}
