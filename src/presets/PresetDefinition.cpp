#include "presets/PresetDefinition.h"

void PresetDefinitionBase::reset() {
    DefinitionBase::reset();
    name.clear();
}

void PresetDefinition::reset() {
    PresetDefinitionBase::reset();
    slot.clear();
}
