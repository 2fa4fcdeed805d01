/*
 * Holds a row's group name, which reset empties along with the base's state.
 */
#include "wizard/TuningsDefinitionBase.h"

#include <utility>

TuningsDefinitionBase::TuningsDefinitionBase(std::string name) : name(std::move(name)) {}

void TuningsDefinitionBase::reset() {
    DefinitionBase::reset();
    name.clear();
}
