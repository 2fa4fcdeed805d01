// DefinitionBase: one row record of a list table, and the base of every row type.
//
// Holds only the three flags the table reads: whether the row's cell must be refreshed, and whether
// the row is selected or highlighted. Row types add their own fields and clear them in reset().
// Owned by whoever holds the rows (a table's data source, a screen); GUI thread only.
#pragma once

class DefinitionBase {
public:
    DefinitionBase() = default;
    virtual ~DefinitionBase() = default;
    DefinitionBase(DefinitionBase const&) = default;
    DefinitionBase& operator=(DefinitionBase const&) = default;

    /// Clears the three flags; row types also clear their own fields.
    virtual void reset();

    bool dirty = false;  ///< the row's cell must be refreshed
    bool selected = false;
    bool highlighted = false;
};
