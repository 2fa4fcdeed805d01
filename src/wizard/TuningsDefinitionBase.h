// TuningsDefinitionBase: one row of the tunings table: the name of the data-file manager's item group
// it shows (brand "." series); the empty name marks the header row. Everything else the row shows is
// read from the manager when it is drawn. Owned by the table's data source; GUI thread only.
#pragma once

#include <string>

#include "controls/table/DefinitionBase.h"

class TuningsDefinitionBase : public DefinitionBase {
public:
    TuningsDefinitionBase() = default;
    explicit TuningsDefinitionBase(std::string name);

    /// Clears the flags and empties the name.
    void reset() override;
    bool operator==(TuningsDefinitionBase const& other) const { return name == other.name; }

    std::string name;
};

inline std::string const& rowKey(TuningsDefinitionBase const& row) {
    return row.name;
}
