// DictEntry: one keyword of a configuration-string dictionary and its id.
//
// A dictionary is a fixed array of entries that ends with the entry ("", 0). The model's three
// dictionaries and their lookups live in KovWizardGuiHelper.
#pragma once

#include <cstdint>

#include "core/values/KivString.h"

struct DictEntry {
    OV4::KivString keyword;  ///< matched byte for byte, with case
    int32_t id;
};
