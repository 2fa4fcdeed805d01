/*
 * Evaluates an expression during expansion and passes the result to the structure, together with
 * this member, whose name tells which attribute is meant.
 */
#include "model/structure/members/AttributeValueDefinition.h"

#include "core/streams/KivStream.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectStructure.h"

namespace OV4 {

void AttributeValueDefinition::expand(KivObjectStructure* structure, ExpandInfo const&, MemberInfo&,
                                      bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    KivString text;
    double number = 0;
    // The return value selects the form: true means number was filled, false means the result is
    // in text. Passing this as context lets the expression see variables of the enclosing members.
    if (ScriptManager::getScriptManager()->evaluate(_expression, this, text, number))
        structure->onAttributeValue(number, this);
    else
        structure->onAttributeValue(text, this);
}

void AttributeValueDefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivString(_name);
    out.writeKivString(_expression);
}

void AttributeValueDefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    in.readKivString(_name);
    in.readKivString(_expression);
}

}  // namespace OV4
