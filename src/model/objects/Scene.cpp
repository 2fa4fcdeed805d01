/*
 * Files one SV's value in the map; operator[] creates a missing entry or overwrites the present
 * one.
 */
#include "model/objects/Scene.h"

#include "core/addresses/InternalAddress.h"
#include "model/sv/SVBase.h"

namespace OV4 {

void Scene::add(SVBase& sv) {
    _values[sv.getLocalSVAddress()] = sv.getValueAsKivValue(Admin, false);
}

}  // namespace OV4
