// AttributeDefinition<T>: the attribute definition of value type T (member type 17): the range and
// default value that each attribute made from it starts with. The attributes keep a link to it through
// IAttributeDefinition and take its member properties as their default properties, so the definition
// tree must outlive them. Defined for the sixteen value types only (explicitly instantiated).
#pragma once

#include "model/structure/members/AttributeDefinitionBase.h"
#include "model/sv/IAttributeDefinition.h"

namespace OV4 {

template <class T>
class AttributeDefinition : public AttributeDefinitionBase, public IAttributeDefinition {
public:
    /// Min, max and default zero or empty until a body is read.
    AttributeDefinition();
    AttributeDefinition(unsigned short id, KivString const& name, T min, T max, T defaultValue);

    // --- Typed part ---
    std::unique_ptr<AttributeBase> createAttribute(unsigned short id, KivString const& name) const override;
    KivDataType getKivDataType() const override;
    /// The body after the member type and the value type code.
    void serialize(KivStream& out) const override;
    /// Reads the body as it is, unchecked.
    void deserialize(KivStream& in) override;

    // --- IAttributeDefinition ---
    unsigned int getUniqueId() const override;
    KivValue getProperty(KivString const& name, KivValue const& defaultValue) const override;
    void getProperties(std::map<KivString, KivValue>& properties) const override;

    T const& getMin() const { return _min; }
    T const& getMax() const { return _max; }
    T const& getDefault() const { return _default; }

private:
    T _min;
    T _max;
    T _default;
};

}  // namespace OV4
