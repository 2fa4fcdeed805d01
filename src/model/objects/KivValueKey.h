// KivValueKey: the key of the object settings' maps: an SV or attribute id, or a name (SV, attribute or
// device abstraction). Every name key sorts before every id key, so a value stored by name is found
// only by name and one stored by id only by id. A plain value type.
#pragma once

#include "core/values/KivString.h"

namespace OV4 {

class KivValueKey {
public:
    explicit KivValueKey(unsigned short id) : id(id) {}
    explicit KivValueKey(KivString const& name) : name(name), byName(true) {}

    /// Name keys first, by plain string order; then id keys by id.
    bool operator<(KivValueKey const& other) const;

    unsigned short id = 0;  ///< used when byName is false
    KivString name;         ///< used when byName is true
    bool byName = false;
};

}  // namespace OV4
