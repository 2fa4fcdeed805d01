/*
 * Holds what attributes share whatever their value type: id, name and enum texts. It also frames
 * the typed stream form, where a leading type code lets the reader create the right attribute
 * before its virtual deserialize reads the body.
 */
#include "model/sv/AttributeBase.h"

#include "core/streams/KivStream.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/sv/AttributeException.h"

namespace OV4 {

AttributeBase::AttributeBase(unsigned short id, KivString const& name) : _id(id), _name(name) {}

AttributeBase::~AttributeBase() = default;

// --- Name, enum texts, id ---

KivString AttributeBase::getName() const {
    return _name;
}

void AttributeBase::setEnums(std::vector<KivString> const& enums) {
    _enums = enums;
}

unsigned int AttributeBase::getNumEnums() const {
    return static_cast<unsigned int>(_enums.size());
}

KivString AttributeBase::getEnum(unsigned int index) const {
    // An index equal to the size is rejected too, so with no enum texts even index 0 throws.
    if (index >= _enums.size()) throw AttributeException("Attribute enum index out of range");
    return _enums[index];
}

unsigned short AttributeBase::getId() const {
    return _id;
}

// --- Typed form ---

void AttributeBase::serializeAttribute(KivStream& out, AttributeBase const& attribute) {
    out.writeKivUByte(attribute.getKivDataType());
    attribute.serialize(out);
}

std::unique_ptr<AttributeBase> AttributeBase::deserializeAttribute(KivStream& in) {
    // Owned before the body is read, so an exception from deserialize still frees the new
    // attribute.
    std::unique_ptr<AttributeBase> attribute(readTypeFactory(in)->createAttribute());
    attribute->deserialize(in);
    return attribute;
}

}  // namespace OV4
