// AttributeBase: the untyped interface of an attribute, a named, typed, range-limited property value
// of a processing object (Attribute<T> for the sixteen value types).
//
// An attribute has no owner pointer: its owner checks permissions and sends notices around each
// call. The owner deletes it. Used from the thread that drives its owner.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class IAttributeDefinition;  // the definition the attribute was made from
class KivStream;             // stream of the attribute's stream forms

class AttributeBase {
public:
    AttributeBase(unsigned short id, KivString const& name);
    virtual ~AttributeBase();
    AttributeBase(AttributeBase const&) = delete;
    AttributeBase& operator=(AttributeBase const&) = delete;

    // --- Type and value (in the attribute text format: precision 6, trailing zeros cut) ---
    /// Null when the attribute was not made from a definition.
    virtual IAttributeDefinition const* getDefinition() const = 0;
    virtual KivDataType getKivDataType() const = 0;
    virtual double getValueAsDouble() const = 0;
    virtual KivString getValueAsString() const = 0;
    virtual KivValue getValueAsKivValue() const = 0;
    virtual double getMinAsUnits() const = 0;
    virtual double getMaxAsUnits() const = 0;
    virtual KivString getMinAsString() const = 0;
    virtual KivString getMaxAsString() const = 0;
    virtual KivValue getMinAsKivValue() const = 0;
    virtual KivValue getMaxAsKivValue() const = 0;

    // --- Name, enum texts, id ---
    virtual KivString getName() const;
    virtual void setEnums(std::vector<KivString> const& enums);
    virtual unsigned int getNumEnums() const;
    /// Throws AttributeException "Attribute enum index out of range" at or past getNumEnums.
    virtual KivString getEnum(unsigned int index) const;
    virtual unsigned short getId() const;

    // --- Stream forms ---
    /// The body: id, name, min, max, value, enum texts, instance properties.
    virtual void serialize(KivStream& out) const = 0;
    /// Reads the body as it is, unclamped; the properties only from version 9 streams.
    virtual void deserialize(KivStream& in) = 0;
    /// The value as a typed KivValue.
    virtual void serializeValue(KivStream& out) const = 0;
    /// Reads a typed KivValue of any type and applies it as setValueFromKivValue does.
    virtual void deserializeValue(KivStream& in) = 0;

    // --- Properties ---
    /// The instance property, else the definition's, else `defaultValue`.
    virtual KivValue getProperty(KivString const& name, KivValue const& defaultValue) const = 0;
    /// The definition's properties, then the instance properties of names not yet present.
    virtual void getProperties(std::map<KivString, KivValue>& properties) const = 0;
    virtual void setInstanceProperty(KivString const& name, KivValue const& value) = 0;

    // --- Setters: numerical values are clamped to min..max, silently ---
    /// A value of the attribute's own type as it is; any other through its text.
    virtual void setValueFromKivValue(KivValue const& value) = 0;
    virtual void setValueFromDouble(double x) = 0;
    virtual void setValueFromString(KivString const& text) = 0;

    // --- Typed form: the type code, then the body ---
    static void serializeAttribute(KivStream& out, AttributeBase const& attribute);
    /// A new attribute of the code read; a code without a type is "Stream read error". Nothing is
    /// left behind when the body fails.
    static std::unique_ptr<AttributeBase> deserializeAttribute(KivStream& in);

protected:
    unsigned short _id;
    KivString _name;
    std::vector<KivString> _enums;
};

}  // namespace OV4
