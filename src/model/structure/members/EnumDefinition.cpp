/*
 * Hands one enumeration text to the structure during expansion, either the stored text or the
 * result of evaluating it as a script, and streams both fields. One string serves both uses; the
 * flag alone decides how it is read.
 */
#include "model/structure/members/EnumDefinition.h"

#include "core/streams/KivStream.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/KivObjectStructure.h"

namespace OV4 {

void EnumDefinition::expand(KivObjectStructure* structure, ExpandInfo const&, MemberInfo&, bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    if (!_isExpression) {
        structure->onEnum(_text, this);
        return;
    }
    KivString text;
    // The result goes into a local, so _text keeps the expression and a later expansion evaluates
    // it afresh.
    ScriptManager::getScriptManager()->evaluate(_text, this, text);
    structure->onEnum(text, this);
}

void EnumDefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivString(_text);
    out.writeKivUByte(_isExpression ? 1 : 0);
}

void EnumDefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    in.readKivString(_text);
    _isExpression = in.readKivUByte() != 0;
}

}  // namespace OV4
