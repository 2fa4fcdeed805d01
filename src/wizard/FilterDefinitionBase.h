// FilterDefinitionBase: one row of a brand filter table: the brand as shown, also the row's key.
// Owned by the filter table's data source; GUI thread only.
#pragma once

#include <string>

#include "controls/table/DefinitionBase.h"

class FilterDefinitionBase : public DefinitionBase {
public:
    FilterDefinitionBase() = default;
    explicit FilterDefinitionBase(std::string name);

    /// Clears the flags and empties the name.
    void reset() override;
    bool operator==(FilterDefinitionBase const& other) const { return name == other.name; }

    std::string name;
};

inline std::string const& rowKey(FilterDefinitionBase const& row) {
    return row.name;
}
