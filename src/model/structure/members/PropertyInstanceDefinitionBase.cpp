/*
 * Holds the untyped part of a property-instance member: its name, the expression flag and the
 * expression, with their stream form. The typed subclass calls serialize and deserialize here
 * first and then handles its literal. The static pair adds the value type code in front, which
 * lets a reader create the right subclass before reading its body.
 */
#include "model/structure/members/PropertyInstanceDefinitionBase.h"

#include "core/streams/KivStream.h"
#include "model/structure/TypedDefinitionStream.h"

namespace OV4 {

PropertyInstanceDefinitionBase::PropertyInstanceDefinitionBase(KivString const& name, bool isExpression,
                                                               KivString const& expression)
    : _name(name), _isExpression(isExpression), _expression(expression) {}

void PropertyInstanceDefinitionBase::serialize(KivStream& out) const {
    StructureMember::serialize(out);
    out.writeKivString(_name);
    // Flag and expression are both written in every case, so an expression that is switched off
    // survives a round trip.
    out.writeKivUByte(_isExpression ? 1 : 0);
    out.writeKivString(_expression);
}

void PropertyInstanceDefinitionBase::deserialize(KivStream& in) {
    StructureMember::deserialize(in);
    in.readKivString(_name);
    _isExpression = in.readKivUByte() != 0;
    in.readKivString(_expression);
}

void PropertyInstanceDefinitionBase::serializeDefinition(KivStream& out,
                                                         PropertyInstanceDefinitionBase const& member) {
    serializeTypedDefinition(out, member);
}

std::unique_ptr<PropertyInstanceDefinitionBase> PropertyInstanceDefinitionBase::deserializeDefinition(
    KivStream& in) {
    // Only the factory method is specific to this member kind; the shared template reads the type
    // code and picks the factory.
    return deserializeTypedDefinition<PropertyInstanceDefinitionBase>(
        in, [](KivTypeFactoryBase const& factory) { return factory.createPropertyInstanceDefinition(); });
}

}  // namespace OV4
