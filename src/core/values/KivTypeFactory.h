// KivTypeFactory<T>: the type factory of one held type, holding the type's name.
//
// Only the registry (getTypeFactory) makes these, one per data type; they are never copied or
// destroyed before the process ends. The model operations call the creators the object model
// installed for T's code (setTypedObjectCreators).
#pragma once

#include "core/values/KivTypeFactoryBase.h"
#include "core/values/KivValueEntry.h"

namespace OV4 {

template <class T>
class KivTypeFactory final : public KivTypeFactoryBase {
public:
    explicit KivTypeFactory(const char* name) : _name(name) {}
    KivTypeFactory(KivTypeFactory const&) = delete;
    KivTypeFactory& operator=(KivTypeFactory const&) = delete;
    ~KivTypeFactory() = default;

    AttributeBase* createAttribute() const override;
    KivValueEntryBase* createKivValueEntry() const override { return new KivValueEntry<T>(); }
    AttributeDefinitionBase* createAttributeDefinition() const override;
    DAParameterValueDefinitionBase* createDAParameterValueDefinition() const override;
    SVDefinitionBase* createSVDefinition() const override;
    PropertyInstanceDefinitionBase* createPropertyInstanceDefinition() const override;
    DAParameterBase* createDAParameter() const override;
    const char* getTypeName() const override { return _name; }

private:
    const char* const _name;
};

}  // namespace OV4
