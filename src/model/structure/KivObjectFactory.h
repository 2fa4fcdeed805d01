// KivObjectFactory: the registry of processing-object classes. Here: the map from class name to
// class id, through which objects name their type. Built on first use, lives until the program ends.
#pragma once

#include <map>

#include "KivString.h"

namespace OV4 {

class KivObjectFactory {
public:
    /// Class name -> class id, in name order; several names may share an id.
    static std::map<KivString, unsigned short>& getNameMap();
};

}  // namespace OV4
