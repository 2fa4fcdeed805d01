/*
 * Both constructors hand everything to KivObject and the destructor adds no work of its own, so
 * construction, copying of the structure and cleanup follow the base class.
 */
#include "model/scripting/ScriptedProcessingObject.h"

namespace OV4 {

ScriptedProcessingObject::ScriptedProcessingObject(unsigned int objectId, unsigned short classId,
                                                   KivString const& name,
                                                   KivObjectStructureBase const& structure)
    : KivObject(objectId, classId, name, structure) {}

ScriptedProcessingObject::ScriptedProcessingObject(unsigned short classId) : KivObject(classId) {}

ScriptedProcessingObject::~ScriptedProcessingObject() = default;

}  // namespace OV4
