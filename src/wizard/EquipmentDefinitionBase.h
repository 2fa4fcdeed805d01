// EquipmentDefinitionBase: one choice of an equipment chooser: the brand, series and model it shows
// and the complete choice text the unit offered, which is the row's key and what the wizard writes
// back. Owned by the chooser's data sources; GUI thread only.
#pragma once

#include <string>

#include "controls/table/DefinitionBase.h"

class EquipmentDefinitionBase : public DefinitionBase {
public:
    EquipmentDefinitionBase() = default;
    EquipmentDefinitionBase(std::string brand, std::string series, std::string model, std::string itemText);

    /// Clears the flags and empties the four texts.
    void reset() override;
    /// Rows are equal when all four texts are.
    bool operator==(EquipmentDefinitionBase const& other) const;

    std::string brand;
    std::string series;
    std::string model;
    std::string itemText;  ///< the unit's choice text, as added
    /// A plain list's choice: its text fills the row, which has no columns to divide.
    bool wholeText = false;
};

/// A choice is known by its complete text.
inline std::string const& rowKey(EquipmentDefinitionBase const& row) {
    return row.itemText;
}
