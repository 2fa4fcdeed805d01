/*
 * Turns one layout element into an onLayoutDA call and keeps its names and values in a stream. The
 * element has no children to expand, so expand makes a single call with no begin and end pair. The
 * index is not stored here: expand builds it from the current offsets, and toString is given one.
 */
#include "model/structure/wiring/LayoutDADefinition.h"

#include <string>

#include "core/streams/KivStream.h"
#include "model/da/DAParameterIndex.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"

namespace OV4 {

LayoutDADefinition::LayoutDADefinition(KivString const& daName, KivString const& inputParameter,
                                       KivString const& outputParameter, unsigned int firstValue,
                                       unsigned int secondValue)
    : _daName(daName),
      _inputParameter(inputParameter),
      _outputParameter(outputParameter),
      _firstValue(firstValue),
      _secondValue(secondValue) {}

// --- Member kind ---

void LayoutDADefinition::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                                bool reevaluate) {
    if (!evaluateCondition(reevaluate)) return;
    KivString name;
    info.getFullName(name, _daName);
    structure->onLayoutDA(name, this, DAParameterIndex(expandInfo.indexXOffset, expandInfo.indexYOffset));
}

KivString LayoutDADefinition::toString(KivString const& name, DAParameterIndex const& index) const {
    // The same index follows both parameters, with nothing between the two parts: name "Amp",
    // input "In", output "Out" and index (2, 0) give "Via DA : Amp(In[2, 0]Out[2, 0])".
    KivString element = "[" + std::to_string(index.x) + ", " + std::to_string(index.y) + "]";
    return "Via DA : " + name + "(" + _inputParameter + element + _outputParameter + element + ")";
}

void LayoutDADefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivString(_daName);
    out.writeKivString(_inputParameter);
    out.writeKivString(_outputParameter);
    out.writeKivULong(_firstValue);
    out.writeKivULong(_secondValue);
}

void LayoutDADefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    // The reads must follow the order of the writes in serialize.
    in.readKivString(_daName);
    in.readKivString(_inputParameter);
    in.readKivString(_outputParameter);
    _firstValue = in.readKivULong();
    _secondValue = in.readKivULong();
}

}  // namespace OV4
