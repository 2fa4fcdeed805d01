// ConfigDAInstance: the properties object settings give one named device abstraction. A plain value
// type.
#pragma once

#include <map>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

struct ConfigDAInstance {
    std::map<KivString, KivValue> properties;
};

}  // namespace OV4
