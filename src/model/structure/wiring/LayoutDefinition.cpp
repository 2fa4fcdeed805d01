/*
 * Brackets the expansion of its children between two onLayout calls, and streams the layout type
 * after the common part. The type does not steer the expansion; it is only stored, streamed and
 * named.
 */
#include "model/structure/wiring/LayoutDefinition.h"

#include "core/streams/KivStream.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"

namespace OV4 {

const KivString LayoutDefinition::singlePathString = "Single Path";
const KivString LayoutDefinition::autoString = "Auto";
const KivString LayoutDefinition::unknownString = "Unknown";

KivString LayoutDefinition::getTypeName(LayoutType type) {
    switch (type) {
        case LAYOUT_SINGLE_PATH:
            return singlePathString;
        case LAYOUT_AUTO:
            return autoString;
        default:
            return unknownString;
    }
}

// --- Member kind ---

void LayoutDefinition::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                              bool reevaluate) {
    StructureBudget budget(StructureBudget::EXPANSION);
    // Tested before the begin call, so a false condition produces neither begin nor end.
    if (!evaluateCondition(reevaluate)) return;
    structure->onLayout(true, this);
    MemberInfo levels(info);
    expandChildren(structure, expandInfo, levels);
    structure->onLayout(false, this);
}

void LayoutDefinition::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivULong(_layoutType);
}

void LayoutDefinition::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    // The number is cast without a range check, so a 2 is kept as read and getTypeName answers
    // "Unknown" for it.
    _layoutType = static_cast<LayoutType>(in.readKivULong());
}

}  // namespace OV4
