// SVBase: the base of the typed state variables. Here: the attribute names by which callers reach a
// state variable's attributes.
#pragma once

#include "KivString.h"

namespace OV4 {

class SVBase {
public:
    // --- Attribute names ---
    static const KivString ATTRIBUTE_NAME_MIN;             ///< "Min"
    static const KivString ATTRIBUTE_NAME_MAX;             ///< "Max"
    static const KivString ATTRIBUTE_NAME_INSTANCE_NAME;   ///< "Instance_Name"
    static const KivString ATTRIBUTE_NAME_FLAGS;           ///< "Flags"
    static const KivString ATTRIBUTE_NAME_DEFAULT;         ///< "Default"
    static const KivString ATTRIBUTE_NAME_INSTANCE_FLAGS;  ///< "Instance_Flags"
};

}  // namespace OV4
