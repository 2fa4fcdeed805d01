#include "KivObjectStructureBase.h"

#include "model/objects/ParentPoNotSetException.h"

namespace OV4 {

KivObject* KivObjectStructureBase::getParentObject() const {
    if (!_owner) throw ParentPoNotSetException();
    return _owner;
}

}  // namespace OV4
