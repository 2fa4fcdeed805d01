#include "presets/PresetCell.h"

#include <cmath>
#include <cstddef>
#include <typeinfo>

#include "controls/table/RZ4Table.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "presets/PresetDefinition.h"
#include "shell/LabelFit.h"

namespace {

/// Unit rows hold the name in column 1, file rows in column 0.
unsigned long presetNameColumnOfRow(DefinitionBase const& row) {
    return dynamic_cast<PresetDefinition const*>(&row) ? 1 : 0;
}

float widthOfLastColumn(Columns const& columns) {
    const unsigned long count = columns.getColumnCount();
    return count == 0 ? 0.f : columns.getColumnWidth(count - 1);
}

fw::CCLabelBMFont& presetCellLabel(fw::CCNode& cell, int tag) {
    auto* label = dynamic_cast<fw::CCLabelBMFont*>(cell.getChildByTag(tag));
    if (!label) throw std::bad_cast();
    return *label;
}

void addPresetCellLabel(fw::CCNode& cell, std::string const& text, float x, float width, int tag,
                        fw::ccColor3B colour) {
    fw::CCLabelBMFont* label = fw::CCLabelBMFont::create(text.c_str(), nsGuiSpecification::FONT_TYPE, width,
                                                         fw::kCCTextAlignmentLeft);
    if (!label) return;
    label->setAnchorPoint(fw::CCPoint(0.f, 0.5f));
    label->setPosition(x, nsGuiSpecification::ROW_HEIGHT / 2.f);
    label->setColor(colour);
    cell.addChild(label, 0, tag);
}

/// Shows the name in the name label, cut to the characters its table shows and then, when still
/// too wide (wide letters), in the middle until it fits, so its start and its end both stay in
/// sight. The margin is read from where the label sits in its column (the view refills a reused
/// cell without one), and the last column's right end lies under the table's scroll bar: a name
/// ends before it.
void showCutPresetName(fw::CCLabelBMFont& label, std::string const& name, Columns const& columns,
                       unsigned long column) {
    const float margin = label.getPositionX() - columns.getColumnPosition(column);
    float width = columns.getColumnWidth(column) - 2.f * margin;
    if (column + 1 == columns.getColumnCount()) width -= RZ4TableLook::SCROLL_BAR_WIDTH;
    LabelFit::fitWidthKeepingEnds(label, name, width, PresetCell::keptCharacters(widthOfLastColumn(columns)));
}

}  // namespace

PresetCell* PresetCell::create() {
    return fw::ccCreate<PresetCell>();
}

size_t PresetCell::keptCharacters(float lastColumnWidth) {
    const double limit = lastColumnWidth / 10.0;
    return limit > 0.0 ? static_cast<size_t>(std::floor(limit)) : 0;
}

std::string PresetCell::shownName(std::string const& name, float lastColumnWidth) {
    // Counted in characters: a name in another script must not lose its characters' halves.
    return LabelFit::keepingEnds(name, keptCharacters(lastColumnWidth));
}

std::string PresetCell::shownSlot(DefinitionBase const& row) {
    auto const& unitRow = dynamic_cast<PresetDefinition const&>(row);
    return unitRow.highlighted ? unitRow.slot + "*" : unitRow.slot;
}

void PresetCell::populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                          fw::ccColor3B rowColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                          Columns const& columns, float margin) {
    auto const& preset = dynamic_cast<PresetDefinitionBase const&>(row);
    const unsigned long column = presetNameColumnOfRow(row);
    // The name stays on one line, cut to its column, rather than wrapping out of its row.
    addPresetCellLabel(cell, "", columns.getColumnPosition(column) + margin, fw::kCCLabelAutomaticWidth,
                       TAG_NAME, textColour);
    if (cell.getChildByTag(TAG_NAME))
        showCutPresetName(presetCellLabel(cell, TAG_NAME), preset.name, columns, column);
    if (column == 1)
        addPresetCellLabel(cell, shownSlot(row), margin, columns.getColumnWidth(0) - 2.f * margin, TAG_SLOT,
                           textColour);
    CellBase::populate(cell, row, size, rowColour, textColour, highlightColour, columns, margin);
}

void PresetCell::repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                            fw::ccColor3B rowColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                            Columns const& columns, float margin) {
    auto const& preset = dynamic_cast<PresetDefinitionBase const&>(row);
    fw::CCLabelBMFont& name = presetCellLabel(cell, TAG_NAME);
    showCutPresetName(name, preset.name, columns, presetNameColumnOfRow(row));
    name.setColor(textColour);
    if (presetNameColumnOfRow(row) == 1) {
        fw::CCLabelBMFont& slot = presetCellLabel(cell, TAG_SLOT);
        slot.setString(shownSlot(row).c_str());
        slot.setColor(textColour);
    }
    CellBase::repopulate(cell, row, size, rowColour, textColour, highlightColour, columns, margin);
}
