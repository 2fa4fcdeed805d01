/*
 * Keeps one owned definition tree per class id and, separately, a map from class names to ids.
 * Nothing ties the two together, so a name can still resolve to an id for which find returns null,
 * as it does after deleteStructures.
 */
#include "model/structure/StructureRegistry.h"

#include <memory>

#include "model/structure/BadProcessingObjectTypeException.h"
#include "model/structure/KivObjectStructure.h"

namespace OV4 {

// --- Registration ---

void StructureRegistry::add(unsigned short classId, KivString const& name,
                            KivObjectStructure const& structure) {
    remove(classId);
    // The smart pointer owns the clone until the map slot exists, so a failing insertion frees it;
    // the handover after that cannot throw.
    std::unique_ptr<KivObjectStructure> copy(structure.clone());
    KivObjectStructure*& slot = _structures[classId];
    slot = copy.release();
    _names[name] = classId;
}

void StructureRegistry::remove(unsigned short classId) {
    auto registered = _structures.find(classId);
    if (registered != _structures.end()) {
        delete registered->second;
        _structures.erase(registered);
    }
    for (auto name = _names.begin(); name != _names.end(); ++name) {
        if (name->second == classId) {
            _names.erase(name);
            return;
        }
    }
}

void StructureRegistry::deleteStructures() {
    for (auto& entry : _structures) delete entry.second;
    // Without this, find would return freed pointers and a later remove would delete them a second
    // time.
    _structures.clear();
}

// --- Lookups ---

KivObjectStructure* StructureRegistry::find(unsigned short classId) const {
    auto registered = _structures.find(classId);
    return registered == _structures.end() ? nullptr : registered->second;
}

unsigned short StructureRegistry::classId(KivString const& name) const {
    auto entry = _names.find(name);
    if (entry == _names.end()) throw BadProcessingObjectTypeException(name);
    return entry->second;
}

}  // namespace OV4
