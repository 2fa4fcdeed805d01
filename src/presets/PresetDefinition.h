// PresetDefinitionBase and PresetDefinition: the rows of the preset screen's two tables.
//
// A file row holds a local preset file's name; a unit row adds the slot label ("07", "100", or "--"
// before the unit has reported the slot). Both are known by their name (rowKey) and compare equal
// when all their texts are equal. Owned by the screen's data sources; GUI thread only.
#pragma once

#include <string>

#include "controls/table/DefinitionBase.h"

class PresetDefinitionBase : public DefinitionBase {
public:
    PresetDefinitionBase() = default;
    explicit PresetDefinitionBase(std::string name) : name(std::move(name)) {}
    /// Clears the flags and the name.
    void reset() override;

    std::string name;
};

class PresetDefinition : public PresetDefinitionBase {
public:
    PresetDefinition() = default;
    PresetDefinition(std::string slot, std::string name)
        : PresetDefinitionBase(std::move(name)), slot(std::move(slot)) {}
    /// Clears the flags and both texts.
    void reset() override;

    std::string slot;
};

inline bool operator==(PresetDefinitionBase const& a, PresetDefinitionBase const& b) {
    return a.name == b.name;
}
inline bool operator==(PresetDefinition const& a, PresetDefinition const& b) {
    return a.name == b.name && a.slot == b.slot;
}
inline std::string const& rowKey(PresetDefinitionBase const& row) {
    return row.name;
}
