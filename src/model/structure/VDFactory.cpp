#include "VDFactory.h"

#include "StructureRegistry.h"

namespace OV4 {

namespace {

StructureRegistry& registry() {
    static auto* const classes = new StructureRegistry();
    return *classes;
}

}  // namespace

// --- Registry ---

void VDFactory::startup() {}

void VDFactory::shutdown() {
    getCreatorsMap().clear();
    registry().deleteStructures();
}

VDFactory::Creators& VDFactory::getCreatorsMap() {
    static auto* const creators = new Creators();
    return *creators;
}

VDFactory::Structures& VDFactory::getStructuresMap() {
    return registry().structures();
}

VDFactory::Names& VDFactory::getNameMap() {
    return registry().names();
}

// --- Classes ---

unsigned short VDFactory::getClassID(KivString const& name) {
    return registry().classId(name);
}

void VDFactory::addStructure(unsigned short classId, KivString const& name,
                             KivObjectStructure const& structure) {
    registry().add(classId, name, structure);
}

void VDFactory::removeStructure(unsigned short classId) {
    registry().remove(classId);
}

}  // namespace OV4
