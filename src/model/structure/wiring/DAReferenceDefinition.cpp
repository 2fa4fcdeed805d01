/*
 * Reports a reference to a device abstraction as a local id, a full name and a target name. The id
 * and full name come from the base class; the target comes from a script expression or from the
 * reference expanded as a pattern. The target is handed over as text and is not looked up here.
 */
#include "model/structure/wiring/DAReferenceDefinition.h"

#include "core/streams/KivStream.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"

namespace OV4 {

DAReferenceDefinition::DAReferenceDefinition(unsigned int id, unsigned int type, KivString const& name,
                                             KivString const& reference, bool isExpression)
    : DeviceAbstractionDefinition(id, type, name), _reference(reference), _isExpression(isExpression) {}

DAReferenceDefinition::DAReferenceDefinition(unsigned int id, KivString const& typeName,
                                             KivString const& name, KivString const& reference,
                                             bool isExpression)
    : DeviceAbstractionDefinition(id, typeName, name), _reference(reference), _isExpression(isExpression) {}

void DAReferenceDefinition::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo,
                                   MemberInfo& info, bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    KivString name;
    // Must come before the target is built: the pattern branch below overwrites the member level
    // that this full name is made from.
    unsigned int daId = nameInstance(expandInfo, info, name);
    KivString target;
    if (_isExpression) {
        // This definition serves as the context, so "id" in the expression is the declared id
        // without the DA offset. The resulting text is used as it is, with no naming levels
        // applied.
        ScriptManager::getScriptManager()->evaluate(_reference, this, target);
    } else {
        info.setName(GROUP_MEMBER, _reference);
        info.getFullName(target);
    }
    structure->onCCReference(daId, name, target, this);
}

void DAReferenceDefinition::serialize(KivStream& out) const {
    DeviceAbstractionDefinition::serialize(out);
    out.writeKivString(_reference);
    out.writeKivUByte(_isExpression ? 1 : 0);
}

void DAReferenceDefinition::deserialize(KivStream& in) {
    DeviceAbstractionDefinition::deserialize(in);
    in.readKivString(_reference);
    _isExpression = in.readKivUByte() != 0;
}

}  // namespace OV4
