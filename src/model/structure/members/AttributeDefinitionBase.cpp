/*
 * Expands an attribute definition into a begin and an end report to the structure, with the
 * children expanded in between, and streams the fields that do not depend on the value type. The
 * typed subclass calls the field helpers from its own serialize and deserialize, while the static
 * pair adds the type code that selects the subclass on reading.
 */
#include "model/structure/members/AttributeDefinitionBase.h"

#include "core/streams/KivStream.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/TypedDefinitionStream.h"

namespace OV4 {

AttributeDefinitionBase::AttributeDefinitionBase(unsigned short id, KivString const& name)
    : _id(id), _name(name) {}

// --- Member kind ---

void AttributeDefinitionBase::expand(KivObjectStructure* structure, ExpandInfo const& expandInfo,
                                     MemberInfo& info, bool reevaluate) {
    // Constructed before the condition is tested and alive until return, so it also spans the
    // expansion of the children.
    StructureBudget budget(StructureBudget::EXPANSION);
    if (!evaluateCondition(reevaluate)) return;
    // The sum wraps at 16 bits: id 65530 with offset 10 gives 4.
    auto attributeId = static_cast<unsigned short>(_id + expandInfo.svOffset);
    KivString fullName;
    // The member level must be set before the full name is composed from it. The name is kept in a
    // local so that both reports carry the same one.
    info.setName(GROUP_MEMBER, _name);
    info.getFullName(fullName);
    structure->onAttribute(true, attributeId, fullName, this);
    // The enum children's texts reach the attribute when the member ends, once.
    expandChildren(structure, expandInfo, info);
    structure->onAttribute(false, attributeId, fullName, this);
}

// --- Stream form ---

void AttributeDefinitionBase::serializeFields(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivULong(getUniqueId());
    out.writeKivUWord(_id);
    out.writeKivString(_name);
}

void AttributeDefinitionBase::deserializeFields(KivStream& in) {
    StructureMember::deserialize(in);
    setUniqueId(in.readKivULong());
    _id = in.readKivUWord();
    in.readKivString(_name);
}

void AttributeDefinitionBase::serializeDefinition(KivStream& out, AttributeDefinitionBase const& definition) {
    serializeTypedDefinition(out, definition);
}

std::unique_ptr<AttributeDefinitionBase> AttributeDefinitionBase::deserializeDefinition(KivStream& in) {
    // The factory found for the type code makes the empty typed definition, whose virtual
    // deserialize then reads the body.
    return deserializeTypedDefinition<AttributeDefinitionBase>(
        in, [](KivTypeFactoryBase const& factory) { return factory.createAttributeDefinition(); });
}

}  // namespace OV4
