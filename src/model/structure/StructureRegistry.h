// StructureRegistry: what the object and virtual-device factories keep beside their creators: the
// registered class structures by class id (owned) and the class names. One thread.
#pragma once

#include <map>

#include "core/values/KivString.h"

namespace OV4 {

class KivObjectStructure;  // a class's definition tree

class StructureRegistry {
public:
    using Structures = std::map<unsigned short, KivObjectStructure*>;  ///< owned
    using Names = std::map<KivString, unsigned short>;                 ///< name order; ids may repeat

    StructureRegistry() = default;
    StructureRegistry(StructureRegistry const&) = delete;
    StructureRegistry& operator=(StructureRegistry const&) = delete;

    Structures& structures() { return _structures; }
    Names& names() { return _names; }

    // --- Registration ---
    /// Replaces the class's structure by a copy of `structure` and names the class `name`.
    void add(unsigned short classId, KivString const& name, KivObjectStructure const& structure);
    /// Deletes the class's structure, if any, then forgets the first name (in name order) of the class.
    void remove(unsigned short classId);
    /// Deletes every structure; the names stay.
    void deleteStructures();

    // --- Lookups ---
    /// The registered structure, or null.
    KivObjectStructure* find(unsigned short classId) const;
    /// The class id of the name; unknown: BadProcessingObjectTypeException(name).
    unsigned short classId(KivString const& name) const;

private:
    Structures _structures;
    Names _names;
};

}  // namespace OV4
