// AttributeDefinitionBase: the part of an attribute definition (member type 17) that does not depend
// on the value type: the attribute id and its member-level name. Each expansion makes one attribute
// through the structure's onAttribute, which hands it the enum texts of its enum children when the
// member ends. AttributeDefinition<T> completes it for each value type. Owned by its parent member;
// one thread at a time.
#pragma once

#include <memory>

#include "core/values/KivDataType.h"
#include "core/values/KivString.h"
#include "model/structure/members/DefinitionBase.h"

namespace OV4 {

class AttributeBase;  // an attribute made from the definition

class AttributeDefinitionBase : public DefinitionBase {
public:
    /// Id 0 and no name: waiting for its body to be read.
    AttributeDefinitionBase() = default;
    AttributeDefinitionBase(unsigned short id, KivString const& name);

    // --- Member kind ---
    /// Reports the attribute (id + offset, in 16 bits) with its full name around its children.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 17; }

    // --- Typed part ---
    /// A new attribute of that id and name (not the definition's) holding the definition's range and
    /// default, unclamped, linked back to the definition. The caller owns it.
    virtual std::unique_ptr<AttributeBase> createAttribute(unsigned short id,
                                                           KivString const& name) const = 0;
    virtual KivDataType getKivDataType() const = 0;

    unsigned short getId() const { return _id; }
    KivString const& getName() const { return _name; }

    // --- Typed framing in the definition stream ---
    /// The value type code, then the body.
    static void serializeDefinition(KivStream& out, AttributeDefinitionBase const& definition);
    /// A new definition of the type code read; an unknown code is "Stream read error". Nothing is
    /// left behind when the body fails.
    static std::unique_ptr<AttributeDefinitionBase> deserializeDefinition(KivStream& in);

protected:
    /// Writes the body up to the name; the typed part writes min, max and the default.
    void serializeFields(KivStream& out) const;
    void deserializeFields(KivStream& in);

private:
    unsigned short _id = 0;
    KivString _name;
};

}  // namespace OV4
