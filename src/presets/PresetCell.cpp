#include "presets/PresetCell.h"

#include <cmath>
#include <typeinfo>

#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "presets/PresetDefinition.h"
#include "shell/LabelFit.h"

namespace {

/// Unit rows hold the name in column 1, file rows in column 0.
unsigned long nameColumn(DefinitionBase const& row) {
    return dynamic_cast<PresetDefinition const*>(&row) ? 1 : 0;
}

bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

float lastColumnWidth(Columns const& columns) {
    const unsigned long count = columns.getColumnCount();
    return count == 0 ? 0.f : columns.getColumnWidth(count - 1);
}

fw::CCLabelBMFont& labelAt(fw::CCNode& cell, int tag) {
    auto* label = dynamic_cast<fw::CCLabelBMFont*>(cell.getChildByTag(tag));
    if (!label) throw std::bad_cast();
    return *label;
}

void addLabel(fw::CCNode& cell, std::string const& text, float x, float width, int tag,
              fw::ccColor3B colour) {
    fw::CCLabelBMFont* label = fw::CCLabelBMFont::create(text.c_str(), nsGuiSpecification::FONT_TYPE, width,
                                                         fw::kCCTextAlignmentLeft);
    if (!label) return;
    label->setAnchorPoint(fw::CCPoint(0.f, 0.5f));
    label->setPosition(x, nsGuiSpecification::ROW_HEIGHT / 2.f);
    label->setColor(colour);
    cell.addChild(label, 0, tag);
}

/// Shows the cut name in the name label; one still wider than its column (wide letters, or a long
/// word that would otherwise run past the column edge unseen) is cut to the column with "...".
void showName(fw::CCLabelBMFont& label, std::string const& name, Columns const& columns, unsigned long column,
              float margin) {
    const float width = columns.getColumnWidth(column) - 2.f * margin;
    label.setString(PresetCell::shownName(name, lastColumnWidth(columns)).c_str());
    if (label.getContentSize().width > width) LabelFit::fitWidth(label, name, width);
}

}  // namespace

PresetCell* PresetCell::create() {
    return fw::ccCreate<PresetCell>();
}

std::string PresetCell::shownName(std::string const& name, float lastColumnWidth) {
    const double limit = lastColumnWidth / 10.0;
    // Counted in characters: a name in another script must not lose its characters' halves.
    const size_t keep = limit > 0.0 ? static_cast<size_t>(std::floor(limit)) : 0;
    size_t characters = 0;
    size_t cut = name.size();
    for (size_t i = 0; i < name.size(); ++i) {
        if (isUtf8Continuation(name[i])) continue;
        if (characters == keep) cut = i;
        ++characters;
    }
    if (static_cast<double>(characters) <= limit) return name;
    return name.substr(0, cut) + "...";
}

std::string PresetCell::shownSlot(DefinitionBase const& row) {
    auto const& unitRow = dynamic_cast<PresetDefinition const&>(row);
    return unitRow.highlighted ? unitRow.slot + "*" : unitRow.slot;
}

void PresetCell::populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                          fw::ccColor3B rowColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                          Columns const& columns, float margin) {
    auto const& preset = dynamic_cast<PresetDefinitionBase const&>(row);
    const unsigned long column = nameColumn(row);
    // The name stays on one line, cut to its column, rather than wrapping out of its row.
    addLabel(cell, "", columns.getColumnPosition(column) + margin, fw::kCCLabelAutomaticWidth, TAG_NAME,
             textColour);
    if (cell.getChildByTag(TAG_NAME)) showName(labelAt(cell, TAG_NAME), preset.name, columns, column, margin);
    if (column == 1)
        addLabel(cell, shownSlot(row), margin, columns.getColumnWidth(0) - 2.f * margin, TAG_SLOT,
                 textColour);
    CellBase::populate(cell, row, size, rowColour, textColour, highlightColour, columns, margin);
}

void PresetCell::repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                            fw::ccColor3B rowColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                            Columns const& columns, float margin) {
    auto const& preset = dynamic_cast<PresetDefinitionBase const&>(row);
    fw::CCLabelBMFont& name = labelAt(cell, TAG_NAME);
    showName(name, preset.name, columns, nameColumn(row), margin);
    name.setColor(textColour);
    if (nameColumn(row) == 1) {
        fw::CCLabelBMFont& slot = labelAt(cell, TAG_SLOT);
        slot.setString(shownSlot(row).c_str());
        slot.setColor(textColour);
    }
    CellBase::repopulate(cell, row, size, rowColour, textColour, highlightColour, columns, margin);
}
