// ScriptedProcessingObject: a processing object of a class that has an object script. It adds no
// behaviour; the embedding code derives its scripted classes from it and calls the class's
// ObjectScript from its hooks. Scripts know it by its handle (ScriptManager::handleOf).
#pragma once

#include "model/objects/KivObject.h"

namespace OV4 {

class ScriptedProcessingObject : public KivObject {
public:
    /// Keeps its own copy of `structure`, as KivObject does.
    ScriptedProcessingObject(unsigned int objectId, unsigned short classId, KivString const& name,
                             KivObjectStructureBase const& structure);
    /// Before it is read from a stream: id 0, no name, no structure.
    explicit ScriptedProcessingObject(unsigned short classId);
    ~ScriptedProcessingObject() override;
};

}  // namespace OV4
