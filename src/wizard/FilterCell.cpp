#include "wizard/FilterCell.h"

#include "wizard/FilterDefinitionBase.h"

std::vector<std::string> FilterCell::texts(DefinitionBase const& row) {
    return {dynamic_cast<FilterDefinitionBase const&>(row).name};
}
