/*
 * Ranks callbacks by type and SV id alone, so two distinct objects with the same pair count as
 * equivalent.
 */
#include "model/objects/callbacks/CallbackCompare.h"

#include "model/objects/callbacks/ObjectCallback.h"

namespace OV4 {

bool CallbackCompare::operator()(ObjectCallback const* a, ObjectCallback const* b) const {
    if (a->getType() != b->getType()) return a->getType() < b->getType();
    return a->getSVId() < b->getSVId();
}

}  // namespace OV4
