#include "model/objects/KivValueKey.h"

namespace OV4 {

bool KivValueKey::operator<(KivValueKey const& other) const {
    if (byName != other.byName) return byName;
    return byName ? name < other.name : id < other.id;
}

}  // namespace OV4
