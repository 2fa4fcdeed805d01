// FilterCell: a row of the brand filter table: the brand label (tag 0).
#pragma once

#include <string>
#include <vector>

#include "wizard/ColumnLabelCell.h"

class FilterCell : public ColumnLabelCell<FilterCell> {
public:
    /// The name of row, a FilterDefinitionBase.
    static std::vector<std::string> texts(DefinitionBase const& row);
};
