// KivObjectFactory: the process-wide registry of processing-object classes, and the base of the
// creators the embedding code registers for classes with a subclass of their own. Per class id it
// keeps an optional creator and an optional structure (the class's definition tree, the registry's
// own copy), plus the class names (ClassFactory). A class without a creator entry gets the generic
// KivObject, so definitions alone are enough. The model registers nothing itself: creators go
// straight into getCreatorsMap, structures through addStructure. One thread.
#pragma once

#include "core/values/KivString.h"
#include "model/structure/ClassFactory.h"

namespace OV4 {

class KivObject;           // what the factory makes
class KivObjectStructure;  // a class's definition tree

class KivObjectFactory : public ClassFactory<KivObjectFactory> {
public:
    virtual ~KivObjectFactory() = default;
    KivObjectFactory(KivObjectFactory const&) = delete;
    KivObjectFactory& operator=(KivObjectFactory const&) = delete;

    // --- Creator: a class's own subclass (the caller owns what these return) ---
    /// A new object of the class built on `structure`, which stays the caller's: the object copies it.
    virtual KivObject* newProcessingObject(unsigned int objectId, unsigned short classId,
                                           KivString const& name, KivObjectStructure const& structure) = 0;
    /// A new empty object of the class, to be read from a stream.
    virtual KivObject* newEmptyProcessingObject(unsigned short classId) = 0;
    /// A new empty structure of the class, to be read from a stream.
    virtual KivObjectStructure* newStructure() = 0;
    /// Whether shutdown deletes this creator.
    bool deletesAtShutdown() const { return _deleteAtShutdown; }

    // --- Registry ---
    /// Nothing: the embedding code registers its classes.
    static void startup();
    /// Deletes each creator that asks for it once, even when it serves several ids, and empties the
    /// creators map; deletes every structure. The names stay.
    static void shutdown();

    // --- Creation (the caller owns the result) ---
    // Every form: a creator entry holding null, or a creator that makes nothing, throws
    // BadProcessingObjectTypeException(class id).
    /// A generic object without creator entry, else the creator's newProcessingObject.
    static KivObject* createProcessingObject(unsigned int objectId, unsigned short classId,
                                             KivString const& name, KivObjectStructure const& structure);
    /// On the class's registered structure; without one, mustExist throws
    /// BadProcessingObjectTypeException(class id), else an empty structure is used (and freed).
    static KivObject* createProcessingObject(unsigned int objectId, unsigned short classId,
                                             KivString const& name, bool mustExist);
    /// An empty object of the class, to be read from a stream.
    static KivObject* createProcessingObject(unsigned short classId);
    /// An empty structure of the class, to be read from a stream.
    static KivObjectStructure* createStructure(unsigned short classId);

protected:
    explicit KivObjectFactory(bool deleteAtShutdown) : _deleteAtShutdown(deleteAtShutdown) {}

private:
    bool _deleteAtShutdown;
};

}  // namespace OV4
