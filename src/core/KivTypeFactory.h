// KivTypeFactory<T>: the type factory of one held type, holding the type's name.
//
// Only the registry (getTypeFactory) makes these, one per data type; they are never copied or
// destroyed before the process ends.
#pragma once

#include "KivTypeFactoryBase.h"
#include "KivValueEntry.h"

namespace OV4 {

template <class T>
class KivTypeFactory final : public KivTypeFactoryBase {
public:
    explicit KivTypeFactory(const char* name) : _name(name) {}
    KivTypeFactory(KivTypeFactory const&) = delete;
    KivTypeFactory& operator=(KivTypeFactory const&) = delete;
    ~KivTypeFactory() = default;

    KivValueEntryBase* createKivValueEntry() const override { return new KivValueEntry<T>(); }
    const char* getTypeName() const override { return _name; }
    AttributeBase* createAttribute() const override;
    DAParameterBase* createDAParameter() const override;
    SVDefinitionBase* createSVDefinition() const override;
    AttributeDefinitionBase* createAttributeDefinition() const override;
    DAParameterValueDefinitionBase* createDAParameterValueDefinition() const override;
    PropertyInstanceDefinitionBase* createPropertyInstanceDefinition() const override;

private:
    const char* const _name;
};

}  // namespace OV4
