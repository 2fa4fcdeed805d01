// TuningsCell: a row of the tunings table: type, brand and series, state and action labels (tags 0
// to 3), read from the data-file manager's item group of the row's name each time the row is drawn.
#pragma once

#include <string>
#include <vector>

#include "wizard/ColumnLabelCell.h"

class TuningsCell : public ColumnLabelCell<TuningsCell> {
public:
    /// The four texts of row, a TuningsDefinitionBase: the column titles for the header row (empty
    /// name); else "AMP" or "SPK", brand and series joined by one space, the state and the action of
    /// the row's group; "?" in every column when the manager has no group of that name (a listing may
    /// have replaced the groups since the row was added).
    static std::vector<std::string> texts(DefinitionBase const& row);
};
