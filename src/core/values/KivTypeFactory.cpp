/*
 * Links each data type to its factory and to the creators the object model has installed for it. A
 * type code leads to the factory through getTypeFactory, or from a stream byte through
 * readTypeFactory; a model operation on that factory then goes by its own T to a slot of gCreators
 * and calls the function pointer found there. createKivValueEntry needs no creators, so values can
 * be read before the model starts. The factories stay fixed once built, while the creator slots
 * may be replaced later and are therefore atomic.
 */
#include "core/values/KivTypeFactory.h"

#include <atomic>

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"

namespace OV4 {

namespace {

constexpr unsigned kTypeCount = 16;

// Codes 0-12 take slots 0-12, Units, Percent and Error the three after them.
unsigned slotOf(KivDataType code) {
    // There is no range check, so the code must be an assigned one. KIV_BIGBLOCK (12) keeps slot
    // 12 and KIV_UNITS gives 0 + 12 + 1 = 13, which needs Units, Percent and Error to have
    // consecutive codes.
    return code <= KIV_BIGBLOCK ? code : code - KIV_UNITS + KIV_BIGBLOCK + 1;
}

// The object model's creators per type, null until the model installs them. Zero-initialised before
// any code runs, so asking early finds them missing rather than uninitialised.
std::atomic<TypedObjectCreators const*> gCreators[kTypeCount];

template <class T>
TypedObjectCreators const& creatorsOf() {
    static const unsigned slot = slotOf(getKivDataType(T()));
    // The acquire pairs with the release in setTypedObjectCreators, so a reader that sees the
    // pointer also sees the filled-in table behind it.
    TypedObjectCreators const* creators = gCreators[slot].load(std::memory_order_acquire);
    if (!creators) throw ModelNotStartedException();
    return *creators;
}

}  // namespace

// The creators are looked up on each call, so a replacement takes effect from the next one.
template <class T>
AttributeBase* KivTypeFactory<T>::createAttribute() const {
    return creatorsOf<T>().createAttribute();
}

template <class T>
AttributeDefinitionBase* KivTypeFactory<T>::createAttributeDefinition() const {
    return creatorsOf<T>().createAttributeDefinition();
}

template <class T>
DAParameterValueDefinitionBase* KivTypeFactory<T>::createDAParameterValueDefinition() const {
    return creatorsOf<T>().createDAParameterValueDefinition();
}

template <class T>
SVDefinitionBase* KivTypeFactory<T>::createSVDefinition() const {
    return creatorsOf<T>().createSVDefinition();
}

template <class T>
PropertyInstanceDefinitionBase* KivTypeFactory<T>::createPropertyInstanceDefinition() const {
    return creatorsOf<T>().createPropertyInstanceDefinition();
}

template <class T>
DAParameterBase* KivTypeFactory<T>::createDAParameter() const {
    return creatorsOf<T>().createDAParameter();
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

    // The index is the type code, so the order must follow the codes: index 10 is KIV_LONG64.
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

void setTypedObjectCreators(KivDataType code, TypedObjectCreators const* creators) {
    // Must come before slotOf, which could turn an unassigned code into an index outside the
    // array.
    if (!isAssignedDataType(code)) throw UnknownTypeException();
    gCreators[slotOf(code)].store(creators, std::memory_order_release);
}

KivTypeFactoryBase* readTypeFactory(KivStream& in) {
    auto code = static_cast<KivDataType>(in.readKivUByte());
    try {
        return getTypeFactory(code);
    } catch (UnknownTypeException const&) {
        // To a stream reader a bad type code is damaged input, hence the translation. Exceptions
        // from readKivUByte itself pass through unchanged.
        throw KivStreamReadException();
    }
}

}  // namespace OV4
