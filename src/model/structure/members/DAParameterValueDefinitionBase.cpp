/*
 * Turns a parameter-value member into one element write on a device abstraction, and moves its
 * fields through the definition stream. During expansion the member works out which DA and which
 * element are meant and hands itself to the structure, whose onParameterValue calls back
 * setParameter. The stream code comes in two halves, target and expression, so that the typed
 * subclass can put its literal between them.
 */
#include "model/structure/members/DAParameterValueDefinitionBase.h"

#include "core/streams/KivStream.h"
#include "model/da/DeviceAbstraction.h"
#include "model/objects/KivObject.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/TypedDefinitionStream.h"

namespace OV4 {

DAParameterValueDefinitionBase::DAParameterValueDefinitionBase(KivString const& daName,
                                                               KivString const& parameterName,
                                                               DAParameterIndex const& index)
    : _daName(daName), _parameterName(parameterName), _index(index) {}

// Passes true for the flag, so giving an expression without a literal already selects the
// expression write.
DAParameterValueDefinitionBase::DAParameterValueDefinitionBase(KivString const& daName,
                                                               KivString const& parameterName,
                                                               DAParameterIndex const& index,
                                                               KivString const& expression)
    : DAParameterValueDefinitionBase(daName, parameterName, index, true, expression) {}

DAParameterValueDefinitionBase::DAParameterValueDefinitionBase(KivString const& daName,
                                                               KivString const& parameterName,
                                                               DAParameterIndex const& index,
                                                               bool useExpression,
                                                               KivString const& expression)
    : _daName(daName),
      _parameterName(parameterName),
      _index(index),
      _useExpression(useExpression),
      _expression(expression) {}

// --- Member kind ---

void DAParameterValueDefinitionBase::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo,
                                            MemberInfo& info, bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    KivString daName;
    // The pattern expands into a local, leaving _daName unchanged, so a later expansion under
    // another naming state starts from the pattern again.
    info.getFullName(daName, _daName);
    // The offsets are added to a copy of the index: a member at (1, 0) expanded with offsets (2,
    // 3) targets (3, 3), while _index stays (1, 0) for the next pass and for the stream.
    DAParameterIndex element(_index.x + expandInfo.indexXOffset, _index.y + expandInfo.indexYOffset);
    unsigned int daId = structure->getParentObject()->findDeviceAbstractionId(daName);
    structure->onParameterValue(daId, element, this);
}

// Pure virtual in the header yet given a body: each concrete type has to override it, and can
// still call this version for the expression case, which does not depend on the value type.
void DAParameterValueDefinitionBase::setParameter(DeviceAbstraction* da, unsigned int parameterId,
                                                  DAParameterIndex const& index) {
    if (!_useExpression) return;
    // The member itself is the variable context of the script. The fallback 0.0 is written like a
    // real result, so a failing expression sets the element to 0 and does not leave its old value.
    double value = ScriptManager::getScriptManager()->evaluate(_expression, this, 0.0);
    da->setParameterFromDouble(parameterId, value, index);
}

// --- Definition stream ---

void DAParameterValueDefinitionBase::serializeTarget(KivStream& out) const {
    // The order of these writes is the stream layout; deserializeTarget has to read the same
    // fields in the same order.
    StructureMember::serialize(out);
    out.writeKivString(_daName);
    out.writeKivString(_parameterName);
    out << _index;
}

void DAParameterValueDefinitionBase::deserializeTarget(KivStream& in) {
    StructureMember::deserialize(in);
    in.readKivString(_daName);
    in.readKivString(_parameterName);
    in >> _index;
}

// The expression is written even when the flag is off, so the layout does not depend on the flag
// and the reader needs no branch.
void DAParameterValueDefinitionBase::serializeExpression(KivStream& out) const {
    out.writeKivUByte(_useExpression ? 1 : 0);
    out.writeKivString(_expression);
}

void DAParameterValueDefinitionBase::deserializeExpression(KivStream& in) {
    // Any non-zero byte counts as set; a stored 5 reads as true and is written back as 1.
    _useExpression = in.readKivUByte() != 0;
    in.readKivString(_expression);
}

void DAParameterValueDefinitionBase::serializeDefinition(KivStream& out,
                                                         DAParameterValueDefinitionBase const& member) {
    serializeTypedDefinition(out, member);
}

std::unique_ptr<DAParameterValueDefinitionBase> DAParameterValueDefinitionBase::deserializeDefinition(
    KivStream& in) {
    // The lambda picks the one factory method that makes this kind of member; the shared template
    // does the rest, so the caller gets ownership of a member already read.
    return deserializeTypedDefinition<DAParameterValueDefinitionBase>(
        in, [](KivTypeFactoryBase const& factory) { return factory.createDAParameterValueDefinition(); });
}

}  // namespace OV4
