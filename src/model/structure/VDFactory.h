// VDFactory: the process-wide registry of virtual-device classes, and the base of the creators the
// embedding code registers for classes with a subclass of their own. Per class id it keeps an
// optional creator (never owned) and an optional structure (the registry's own copy), plus the
// class names (ClassFactory). The model registers nothing itself: creators go straight into
// getCreatorsMap, structures through addStructure. One thread.
#pragma once

#include "core/values/KivString.h"
#include "model/structure/ClassFactory.h"

namespace OV4 {

class KivObjectStructure;  // a class's definition tree
class VD;                  // what a creator makes

class VDFactory : public ClassFactory<VDFactory> {
public:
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

    // --- Creation (the caller owns the result) ---
    // Every form: a creator entry holding null, or a creator that makes nothing, throws
    // BadProcessingObjectTypeException(class id).
    /// A generic VD without creator entry, else the creator's newVD.
    static VD* createVD(unsigned char vdId, unsigned short classId, KivString const& name,
                        KivObjectStructure const& structure);
    /// On the class's registered structure, else on an empty one (never an error).
    static VD* createVD(unsigned char vdId, unsigned short classId, KivString const& name);
    /// An empty VD of the class, to be read from a stream.
    static VD* createVD(unsigned short classId);

protected:
    VDFactory() = default;
};

}  // namespace OV4
