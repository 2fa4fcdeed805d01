// PresetCell: one row of either preset table (and the header rows): the name, cut to fit its
// column, and on unit rows the slot label, starred on the unit's current preset. Made, reused and
// released by the table view; GUI thread only.
#pragma once

#include <cstddef>
#include <string>

#include "controls/table/CellBase.h"

class PresetCell : public CellBase {
public:
    static constexpr int TAG_SLOT = 2001;
    static constexpr int TAG_NAME = 2002;

    /// A new, empty cell; autoreleased.
    static PresetCell* create();

    /// Adds the labels of row (a PresetDefinitionBase; std::bad_cast for another), then the frame.
    static void populate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                         fw::ccColor3B rowColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                         Columns const& columns, float margin);
    /// Gives the labels the row's texts and the text colour again, then recolours the frame.
    /// std::bad_cast for a cell without its name label.
    static void repopulate(fw::CCNode& cell, DefinitionBase const& row, fw::CCSize size,
                           fw::ccColor3B rowColour, fw::ccColor3B textColour, fw::ccColor3B highlightColour,
                           Columns const& columns, float margin);

    /// The characters of a name a last column of that width shows: the whole part of width / 10.
    static size_t keptCharacters(float lastColumnWidth);
    /// The name as shown in a last column of that width: one of more than keptCharacters characters
    /// (UTF-8 code points) keeps that many, two thirds from its start and a third from its end, with
    /// "..." between them (LabelFit::keepingEnds), so two long names that differ only at the end
    /// still look different. The label keeps fewer when even that is wider than the room its column
    /// leaves left of the scroll bar.
    static std::string shownName(std::string const& name, float lastColumnWidth);
    /// The slot label as shown: "*" follows on the highlighted row.
    static std::string shownSlot(DefinitionBase const& row);
};
