/*
 * Each creation method makes the same choice: ask the creator entered for the class id, or build
 * the generic KivObject or KivObjectStructure when there is none. The form taking mustExist first
 * settles which structure to use and then hands over to the form taking a structure. What a
 * creator returns passes through madeBy together with the class id, while generic results are
 * returned directly.
 */
#include "model/structure/KivObjectFactory.h"

#include "model/objects/KivObject.h"
#include "model/structure/BadProcessingObjectTypeException.h"
#include "model/structure/KivObjectStructure.h"

namespace OV4 {

// --- Registry ---

void KivObjectFactory::startup() {}

void KivObjectFactory::shutdown() {
    Creators& creators = getCreatorsMap();
    for (auto& entry : creators) {
        KivObjectFactory* creator = entry.second;
        if (creator == nullptr || !creator->deletesAtShutdown()) continue;
        // A creator may stand under several ids, so every entry holding it is set to null before
        // the delete. With ids 5 and 9 sharing one, the visit to 5 clears both entries, and the
        // visit to 9 then skips on null rather than deleting it twice.
        for (auto& other : creators)
            if (other.second == creator) other.second = nullptr;
        delete creator;
    }
    creators.clear();
    classes().deleteStructures();
}

// --- Creation ---

KivObject* KivObjectFactory::createProcessingObject(unsigned int objectId, unsigned short classId,
                                                    KivString const& name,
                                                    KivObjectStructure const& structure) {
    if (KivObjectFactory* creator = creatorOf(classId))
        return madeBy(creator->newProcessingObject(objectId, classId, name, structure), classId);
    return new KivObject(objectId, classId, name, structure);
}

KivObject* KivObjectFactory::createProcessingObject(unsigned int objectId, unsigned short classId,
                                                    KivString const& name, bool mustExist) {
    if (KivObjectStructure* registered = classes().find(classId))
        return createProcessingObject(objectId, classId, name, *registered);
    if (mustExist) throw BadProcessingObjectTypeException(classId);
    // The object keeps its own copy; this one only carries the class to it.
    KivObjectStructure empty;
    return createProcessingObject(objectId, classId, name, empty);
}

KivObject* KivObjectFactory::createProcessingObject(unsigned short classId) {
    if (KivObjectFactory* creator = creatorOf(classId))
        return madeBy(creator->newEmptyProcessingObject(classId), classId);
    return new KivObject(classId);
}

KivObjectStructure* KivObjectFactory::createStructure(unsigned short classId) {
    if (KivObjectFactory* creator = creatorOf(classId)) return madeBy(creator->newStructure(), classId);
    return new KivObjectStructure();
}

}  // namespace OV4
