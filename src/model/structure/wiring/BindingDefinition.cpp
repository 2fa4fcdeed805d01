/*
 * Turns one binding member into an onBinding call. Both name patterns are expanded with the naming
 * state, then resolved to ids by the structure's parent object, so the SV and the device
 * abstraction must be known there by the time this member expands. The parameter, copy flags and
 * script are not interpreted here; the structure gets the definition itself and can read them from
 * it.
 */
#include "model/structure/wiring/BindingDefinition.h"

#include "core/addresses/InternalAddress.h"
#include "core/streams/KivStream.h"
#include "model/objects/KivObject.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"

namespace OV4 {

BindingDefinition::BindingDefinition(KivString const& svName, KivString const& daName,
                                     KivString const& parameter, bool rawCopy, bool onChange,
                                     DAParameterIndex index, KivString const& script)
    : _svName(svName),
      _daName(daName),
      _parameter(parameter),
      _rawCopy(rawCopy),
      _onChange(onChange),
      _index(index),
      _script(script) {}

void BindingDefinition::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                               bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    KivString svName;
    info.getFullName(svName, _svName);
    KivString daName;
    info.getFullName(daName, _daName);
    KivObject* object = structure->getParentObject();
    unsigned short svId = object->findSV(svName, Admin, true);
    unsigned int daId = object->findDeviceAbstractionId(daName);
    // The stored index stays unchanged, so every expansion starts from the same base: index (2, 1)
    // with offsets 4 and 0 gives element (6, 1).
    DAParameterIndex element(_index.x + expandInfo.indexXOffset, _index.y + expandInfo.indexYOffset);
    structure->onBinding(svId, daId, element, this);
}

void BindingDefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivString(_svName);
    out.writeKivString(_daName);
    out.writeKivString(_parameter);
    out.writeKivUByte(_rawCopy ? 1 : 0);
    out.writeKivUByte(_onChange ? 1 : 0);
    out << _index;
    out.writeKivString(_script);
}

void BindingDefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    in.readKivString(_svName);
    in.readKivString(_daName);
    in.readKivString(_parameter);
    // Any nonzero byte counts as true, although serialize writes only 0 or 1.
    _rawCopy = in.readKivUByte() != 0;
    _onChange = in.readKivUByte() != 0;
    in >> _index;
    in.readKivString(_script);
}

}  // namespace OV4
