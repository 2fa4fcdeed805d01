// StructureRegistry: what the object and virtual-device factories keep beside their creators: the
// registered class structures by class id (owned) and the class names. Each factory holds one,
// created on first use and never destroyed, so objects may still ask for their type name from the
// destructors of other statics. One thread.
#pragma once

#include <map>

#include "BadProcessingObjectTypeException.h"
#include "KivString.h"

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

/// The creator of a class: null when the map has no entry; an entry holding null throws
/// BadProcessingObjectTypeException(class id).
template <class Creator>
Creator* creatorOf(std::map<unsigned short, Creator*> const& creators, unsigned short classId) {
    auto entry = creators.find(classId);
    if (entry == creators.end()) return nullptr;
    if (entry->second == nullptr) throw BadProcessingObjectTypeException(classId);
    return entry->second;
}

/// What a creator made; a creator that made nothing throws BadProcessingObjectTypeException(class
/// id), so that no caller goes on with a null object.
template <class T>
T* madeBy(T* made, unsigned short classId) {
    if (made == nullptr) throw BadProcessingObjectTypeException(classId);
    return made;
}

}  // namespace OV4
