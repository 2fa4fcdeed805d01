/*
 * Gives access to the owner a structure was bound to, with an exception in place of a null
 * pointer.
 */
#include "model/structure/KivObjectStructureBase.h"

#include "model/objects/errors/ParentPoNotSetException.h"

namespace OV4 {

KivObject* KivObjectStructureBase::getParentObject() const {
    if (!_owner) throw ParentPoNotSetException();
    return _owner;
}

}  // namespace OV4
