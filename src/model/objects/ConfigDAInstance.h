// ConfigDAInstance: the properties object settings give one named device abstraction. A plain value
// type.
#pragma once

#include <map>

#include "KivString.h"
#include "KivValue.h"

namespace OV4 {

struct ConfigDAInstance {
    std::map<KivString, KivValue> properties;
};

}  // namespace OV4
