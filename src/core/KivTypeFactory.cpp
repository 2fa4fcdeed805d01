#include "KivTypeFactory.h"

#include "KivStream.h"
#include "OV4Exception.h"
#include "model/da/DAParameter.h"
#include "model/structure/AttributeDefinition.h"
#include "model/structure/DAParameterValueDefinition.h"
#include "model/structure/PropertyInstanceDefinition.h"
#include "model/structure/SVDefinition.h"
#include "model/sv/Attribute.h"

namespace OV4 {

template <class T>
AttributeBase* KivTypeFactory<T>::createAttribute() const {
    return new Attribute<T>();
}

template <class T>
DAParameterBase* KivTypeFactory<T>::createDAParameter() const {
    return new DAParameter<T>();
}

template <class T>
SVDefinitionBase* KivTypeFactory<T>::createSVDefinition() const {
    return new SVDefinition<T>();
}

template <class T>
AttributeDefinitionBase* KivTypeFactory<T>::createAttributeDefinition() const {
    return new AttributeDefinition<T>();
}

template <class T>
DAParameterValueDefinitionBase* KivTypeFactory<T>::createDAParameterValueDefinition() const {
    return new DAParameterValueDefinition<T>();
}

template <class T>
PropertyInstanceDefinitionBase* KivTypeFactory<T>::createPropertyInstanceDefinition() const {
    return new PropertyInstanceDefinition<T>();
}

namespace {

// The sixteen factories, built together under the function-local static's one-time guard.
struct Registry {
    KivTypeFactory<signed char> byteFactory{"Byte"};
    KivTypeFactory<unsigned char> ubyteFactory{"UByte"};
    KivTypeFactory<short> wordFactory{"Word"};
    KivTypeFactory<unsigned short> uwordFactory{"UWord"};
    KivTypeFactory<int> longFactory{"Long"};
    KivTypeFactory<unsigned int> ulongFactory{"ULong"};
    KivTypeFactory<float> float32Factory{"Float32"};
    KivTypeFactory<double> float64Factory{"Float64"};
    KivTypeFactory<KivBlock> blockFactory{"Block"};
    KivTypeFactory<KivString> stringFactory{"String"};
    KivTypeFactory<long long> long64Factory{"Long64"};
    KivTypeFactory<unsigned long long> ulong64Factory{"ULong64"};
    KivTypeFactory<KivBigBlock> bigBlockFactory{"BigBlock"};
    KivTypeFactory<KivUnits> unitsFactory{"Units"};
    KivTypeFactory<KivPercent> percentFactory{"Percent"};
    KivTypeFactory<KivError> errorFactory{"Error"};

    KivTypeFactoryBase* const byCode[KIV_BIGBLOCK + 1] = {
        &byteFactory,   &ubyteFactory,   &wordFactory,    &uwordFactory, &longFactory,
        &ulongFactory,  &float32Factory, &float64Factory, &blockFactory, &stringFactory,
        &long64Factory, &ulong64Factory, &bigBlockFactory};
};

Registry& registry() {
    // Never destroyed: readers may ask for a factory from the destructors of other statics.
    static Registry* const instance = new Registry();
    return *instance;
}

}  // namespace

KivTypeFactoryBase* getTypeFactory(KivDataType code) {
    Registry& r = registry();
    if (code <= KIV_BIGBLOCK) return r.byCode[code];
    switch (code) {
        case KIV_UNITS:
            return &r.unitsFactory;
        case KIV_PERCENT:
            return &r.percentFactory;
        case KIV_ERROR:
            return &r.errorFactory;
        default:
            throw UnknownTypeException();
    }
}

KivTypeFactoryBase* readTypeFactory(KivStream& in) {
    auto code = static_cast<KivDataType>(in.readKivUByte());
    try {
        return getTypeFactory(code);
    } catch (UnknownTypeException const&) {
        throw KivStreamReadException();
    }
}

}  // namespace OV4
