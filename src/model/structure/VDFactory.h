// VDFactory: the process-wide registry of virtual-device classes, and the base of the creators the
// embedding code registers for classes with a subclass of their own. Per class id it keeps an
// optional creator (never owned) and an optional structure (the registry's own copy), plus the
// class names. The model registers nothing itself: creators go straight into getCreatorsMap,
// structures through addStructure. The maps are made on first use and live until the program ends;
// one thread.
#pragma once

#include <map>

#include "KivString.h"

namespace OV4 {

class KivObjectStructure;  // a class's definition tree
class VD;                  // what a creator makes

class VDFactory {
public:
    using Creators = std::map<unsigned short, VDFactory*>;             ///< not owned
    using Structures = std::map<unsigned short, KivObjectStructure*>;  ///< owned
    using Names = std::map<KivString, unsigned short>;                 ///< name order; ids may repeat

    virtual ~VDFactory() = default;
    VDFactory(VDFactory const&) = delete;
    VDFactory& operator=(VDFactory const&) = delete;

    // --- Creator: a class's own subclass (the caller owns what these return) ---
    /// A new virtual device of the class built on `structure`, which stays the caller's.
    virtual VD* newVD(unsigned char vdId, unsigned short classId, KivString const& name,
                      KivObjectStructure const& structure) = 0;
    /// A new empty virtual device of the class, to be read from a stream.
    virtual VD* newEmptyVD(unsigned short classId) = 0;

    // --- Registry ---
    /// Nothing: the embedding code registers its classes.
    static void startup();
    /// Empties the creators map without deleting a creator; deletes every structure. The names stay.
    static void shutdown();
    static Creators& getCreatorsMap();
    static Structures& getStructuresMap();
    static Names& getNameMap();

    // --- Classes ---
    /// The class id registered under the name; unknown: BadProcessingObjectTypeException(name).
    static unsigned short getClassID(KivString const& name);
    /// Replaces the class's structure by a copy of `structure` and names the class `name`.
    static void addStructure(unsigned short classId, KivString const& name,
                             KivObjectStructure const& structure);
    /// Deletes the class's structure, if any, and forgets the first name (in name order) of the class.
    static void removeStructure(unsigned short classId);

protected:
    VDFactory() = default;
};

}  // namespace OV4
