/*
 * Makes virtual devices by class id, through the registered creator if there is one and as a plain
 * VD otherwise. The form without a structure only looks one up and then delegates, so the creator
 * is chosen in one place for both.
 */
#include "model/structure/VDFactory.h"

#include "model/objects/VD.h"
#include "model/structure/KivObjectStructure.h"

namespace OV4 {

// --- Registry ---

void VDFactory::startup() {}

void VDFactory::shutdown() {
    getCreatorsMap().clear();
    classes().deleteStructures();
}

// --- Creation ---

VD* VDFactory::createVD(unsigned char vdId, unsigned short classId, KivString const& name,
                        KivObjectStructure const& structure) {
    if (VDFactory* creator = creatorOf(classId))
        return madeBy(creator->newVD(vdId, classId, name, structure), classId);
    return new VD(vdId, classId, name, structure);
}

VD* VDFactory::createVD(unsigned char vdId, unsigned short classId, KivString const& name) {
    if (KivObjectStructure* registered = classes().find(classId))
        return createVD(vdId, classId, name, *registered);
    // The VD keeps its own copy; this one only carries the class to it.
    KivObjectStructure empty;
    // A class without a registered structure still reaches its creator this way, which then
    // receives the empty tree.
    return createVD(vdId, classId, name, empty);
}

VD* VDFactory::createVD(unsigned short classId) {
    if (VDFactory* creator = creatorOf(classId)) return madeBy(creator->newEmptyVD(classId), classId);
    return new VD(classId);
}

}  // namespace OV4
