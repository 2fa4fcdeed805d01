/*
 * Gives each layout element its own definition by writing the member to a memory stream and
 * reading it back, which needs no knowledge of the member's concrete class. Both copy operations
 * go through setDefinition, while moves pass the pointer on.
 */
#include "model/da/DALayoutElement.h"

#include "core/streams/KivMemoryStream.h"
#include "model/structure/StructureMember.h"

namespace OV4 {

DALayoutElement::DALayoutElement(KivString const& name, StructureMember& member, DAParameterIndex index)
    : _name(name), _index(index) {
    setDefinition(member);
}

DALayoutElement::DALayoutElement(DALayoutElement const& other) : _name(other._name), _index(other._index) {
    if (other._definition) setDefinition(*other._definition);
}

DALayoutElement::DALayoutElement(DALayoutElement&& other) noexcept = default;

DALayoutElement& DALayoutElement::operator=(DALayoutElement const& other) {
    if (this == &other) return *this;
    // The definition is replaced first, so if copying it throws, the element still has its old
    // definition, name and index.
    if (other._definition)
        setDefinition(*other._definition);
    else
        _definition.reset();
    _name = other._name;
    _index = other._index;
    return *this;
}

DALayoutElement& DALayoutElement::operator=(DALayoutElement&& other) noexcept = default;

DALayoutElement::~DALayoutElement() = default;

void DALayoutElement::setDefinition(StructureMember const& member) {
    KivMemoryStream bytes(100);
    StructureMember::serializeMember(bytes, member);
    _definition.reset(StructureMember::deserializeMember(bytes));
}

unsigned int DALayoutElement::getMemberType() const {
    // 21 matches no case in the layout expansions, so they skip an element without a definition.
    return _definition ? _definition->getMemberType() : 21;
}

}  // namespace OV4
