#include "wizard/FilterDefinitionBase.h"

#include <utility>

FilterDefinitionBase::FilterDefinitionBase(std::string name) : name(std::move(name)) {}

void FilterDefinitionBase::reset() {
    DefinitionBase::reset();
    name.clear();
}
