#include "KivObjectFactory.h"

#include "BadProcessingObjectTypeException.h"
#include "KivObjectStructure.h"
#include "StructureRegistry.h"
#include "model/objects/KivObject.h"

namespace OV4 {

namespace {

StructureRegistry& registry() {
    // Never destroyed: objects may ask for their type name from the destructors of other statics.
    static auto* const classes = new StructureRegistry();
    return *classes;
}

}  // namespace

// --- Registry ---

void KivObjectFactory::startup() {}

void KivObjectFactory::shutdown() {
    Creators& creators = getCreatorsMap();
    for (auto& entry : creators) {
        KivObjectFactory* creator = entry.second;
        if (creator == nullptr || !creator->deletesAtShutdown()) continue;
        for (auto& other : creators)
            if (other.second == creator) other.second = nullptr;
        delete creator;
    }
    creators.clear();
    registry().deleteStructures();
}

KivObjectFactory::Creators& KivObjectFactory::getCreatorsMap() {
    static auto* const creators = new Creators();
    return *creators;
}

KivObjectFactory::Structures& KivObjectFactory::getStructuresMap() {
    return registry().structures();
}

KivObjectFactory::Names& KivObjectFactory::getNameMap() {
    return registry().names();
}

// --- Creation ---

KivObject* KivObjectFactory::createProcessingObject(unsigned int objectId, unsigned short classId,
                                                    KivString const& name,
                                                    KivObjectStructure const& structure) {
    if (KivObjectFactory* creator = creatorOf(getCreatorsMap(), classId))
        return madeBy(creator->newProcessingObject(objectId, classId, name, structure), classId);
    return new KivObject(objectId, classId, name, structure);
}

KivObject* KivObjectFactory::createProcessingObject(unsigned int objectId, unsigned short classId,
                                                    KivString const& name, bool mustExist) {
    if (KivObjectStructure* registered = registry().find(classId))
        return createProcessingObject(objectId, classId, name, *registered);
    if (mustExist) throw BadProcessingObjectTypeException(classId);
    // The object keeps its own copy; this one only carries the class to it.
    KivObjectStructure empty;
    return createProcessingObject(objectId, classId, name, empty);
}

KivObject* KivObjectFactory::createProcessingObject(unsigned short classId) {
    if (KivObjectFactory* creator = creatorOf(getCreatorsMap(), classId))
        return madeBy(creator->newEmptyProcessingObject(classId), classId);
    return new KivObject(classId);
}

KivObjectStructure* KivObjectFactory::createStructure(unsigned short classId) {
    if (KivObjectFactory* creator = creatorOf(getCreatorsMap(), classId))
        return madeBy(creator->newStructure(), classId);
    return new KivObjectStructure();
}

// --- Classes ---

unsigned short KivObjectFactory::getClassID(KivString const& name) {
    return registry().classId(name);
}

void KivObjectFactory::addStructure(unsigned short classId, KivString const& name,
                                    KivObjectStructure const& structure) {
    registry().add(classId, name, structure);
}

void KivObjectFactory::removeStructure(unsigned short classId) {
    registry().remove(classId);
}

}  // namespace OV4
