#include "KivObjectFactory.h"

namespace OV4 {

std::map<KivString, unsigned short>& KivObjectFactory::getNameMap() {
    // Never destroyed: objects may ask for their type name from the destructors of other statics.
    static auto* const classIdNameMap = new std::map<KivString, unsigned short>();
    return *classIdNameMap;
}

}  // namespace OV4
