#include "wizard/WizardTableParts.h"

#include <algorithm>

#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCNode.h"
#include "shell/LabelFit.h"

namespace WizardTableParts {

int visibleRows(fw::CCSize frame) {
    return std::max(1, static_cast<int>(frame.height) / static_cast<int>(ROW_HEIGHT) - 1);
}

fw::CCPoint topCentre(fw::CCSize frame) {
    return fw::CCPoint(0.f, static_cast<float>(static_cast<int>(frame.height)) * 0.5f);
}

void emptyRows(TableDataSource& source) {
    std::vector<DefinitionBase*> dropped;
    dropped.swap(source.rows);
    for (DefinitionBase* row : dropped) delete row;
    source.selectedIndex = TableDataSource::NO_INDEX;
    source.highlightedIndex = TableDataSource::NO_INDEX;
    source.dirty = true;
}

float textRoom(Columns const& divided, unsigned long column, float textInset) {
    if (column >= divided.getColumnCount()) return 0.f;
    float room = divided.getColumnWidth(column) - 2.f * textInset;
    if (column + 1 == divided.getColumnCount()) room -= RZ4TableLook::SCROLL_BAR_WIDTH;
    return room;
}

void addColumnLabels(fw::CCNode& cell, std::vector<std::string> const& texts, Columns const& columns,
                     Columns const& divided, float textInset, fw::ccColor3B textColour) {
    for (unsigned long i = 0; i < texts.size() && i < columns.getColumnCount(); ++i) {
        // One line: a wrapped name would run out of its row, and its end out of sight.
        fw::CCLabelBMFont* label = fw::CCLabelBMFont::create("", nsGuiSpecification::FONT_TYPE);
        if (!label) continue;
        LabelFit::fitWidthKeepingEnds(*label, texts[i], textRoom(divided, i, textInset));
        label->setAnchorPoint(fw::CCPoint(0.f, 0.5f));
        label->setPosition(columns.getColumnPosition(i) + textInset, TEXT_Y);
        label->setColor(textColour);
        cell.addChild(label, 0, static_cast<int>(i));
    }
}

void refreshColumnLabels(fw::CCNode& cell, std::vector<std::string> const& texts, Columns const& divided,
                         float textInset, fw::ccColor3B textColour) {
    for (unsigned long i = 0; i < texts.size(); ++i) {
        auto* label = dynamic_cast<fw::CCLabelBMFont*>(cell.getChildByTag(static_cast<int>(i)));
        if (!label) continue;
        // The view refills a reused cell without the inset: the label's place in its column keeps it.
        const float inset =
            i < divided.getColumnCount() ? label->getPositionX() - divided.getColumnPosition(i) : textInset;
        LabelFit::fitWidthKeepingEnds(*label, texts[i], textRoom(divided, i, inset));
        label->setColor(textColour);
    }
}

}  // namespace WizardTableParts
