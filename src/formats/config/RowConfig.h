// RowConfig: one audio path of the configuration-string model, its entries in signal order
// (index = column). Owned by KovWizardGuiHelper.
#pragma once

#include <vector>

#include "formats/config/ConfigObject.h"

class RowConfig : public std::vector<ConfigObject> {
public:
    /// Lengthens the path with empty entries up to column + 1 entries, then assigns `object` there.
    void setPO(unsigned column, ConfigObject const& object);
};
