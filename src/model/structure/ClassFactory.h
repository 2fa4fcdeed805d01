// ClassFactory: the class tables an object or virtual-device factory keeps per class id: the
// creators the embedding code registers (a `Creator` is a subclass of the factory), the registered
// structures and the class names. Each factory derives from its own instance, so the two keep
// separate tables. The tables are made on first use and never destroyed, so objects may still ask
// for their type name from the destructors of other statics. One thread.
#pragma once

#include <map>

#include "core/values/KivString.h"
#include "model/structure/BadProcessingObjectTypeException.h"
#include "model/structure/StructureRegistry.h"

namespace OV4 {

template <class Creator>
class ClassFactory {
public:
    using Creators = std::map<unsigned short, Creator*>;
    using Structures = StructureRegistry::Structures;
    using Names = StructureRegistry::Names;

    // --- Tables ---
    static Creators& getCreatorsMap() {
        static auto* const creators = new Creators();
        return *creators;
    }
    static Structures& getStructuresMap() { return classes().structures(); }
    static Names& getNameMap() { return classes().names(); }

    // --- Classes ---
    /// The class id registered under the name; unknown: BadProcessingObjectTypeException(name).
    static unsigned short getClassID(KivString const& name) { return classes().classId(name); }
    /// Replaces the class's structure by a copy of `structure` and names the class `name`.
    static void addStructure(unsigned short classId, KivString const& name,
                             KivObjectStructure const& structure) {
        classes().add(classId, name, structure);
    }
    /// Deletes the class's structure, if any, and forgets the first name (in name order) of the class.
    static void removeStructure(unsigned short classId) { classes().remove(classId); }

protected:
    static StructureRegistry& classes() {
        static auto* const registry = new StructureRegistry();
        return *registry;
    }

    /// The creator of a class: null when the map has no entry; an entry holding null throws
    /// BadProcessingObjectTypeException(class id).
    static Creator* creatorOf(unsigned short classId) {
        Creators const& creators = getCreatorsMap();
        auto entry = creators.find(classId);
        if (entry == creators.end()) return nullptr;
        if (entry->second == nullptr) throw BadProcessingObjectTypeException(classId);
        return entry->second;
    }

    /// What a creator made; a creator that made nothing throws BadProcessingObjectTypeException(class
    /// id), so that no caller goes on with a null object.
    template <class T>
    static T* madeBy(T* made, unsigned short classId) {
        if (made == nullptr) throw BadProcessingObjectTypeException(classId);
        return made;
    }
};

}  // namespace OV4
