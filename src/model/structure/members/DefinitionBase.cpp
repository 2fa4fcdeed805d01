/*
 * Binds a definition to its owner, numbers it, and finds it again by that number.
 */
#include "model/structure/members/DefinitionBase.h"

namespace OV4 {

void DefinitionBase::initializeDefinitions(KivObject* owner, unsigned int& counter) {
    _owner = owner;
    // Taken before the children are numbered: with the counter at 1 this definition becomes 1 and
    // the next one 2.
    _uniqueId = counter++;
    StructureMember::initializeDefinitions(owner, counter);
}

DefinitionBase* DefinitionBase::getDefinition(unsigned int uniqueId) {
    if (uniqueId == _uniqueId) return this;
    return StructureMember::getDefinition(uniqueId);
}

}  // namespace OV4
