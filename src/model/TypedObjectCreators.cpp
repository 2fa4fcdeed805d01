/*
 * Builds one table of six creator functions per value type and hands it to the value layer's type
 * factories under that type's data type number. Each creator is a thin function template returning
 * a base-class pointer, so code that knows only the number can make the matching typed object
 * without naming the class template. Created objects come from new and nothing here keeps them, so
 * whoever calls a creator receives the only pointer.
 */
#include "model/TypedObjectCreators.h"

#include "core/values/KivBlock.h"
#include "core/values/KivString.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/da/DAParameter.h"
#include "model/structure/members/AttributeDefinition.h"
#include "model/structure/members/DAParameterValueDefinition.h"
#include "model/structure/members/PropertyInstanceDefinition.h"
#include "model/structure/members/SVDefinition.h"
#include "model/sv/Attribute.h"

namespace OV4 {

namespace {

template <class T>
AttributeBase* newAttribute() {
    return new Attribute<T>();
}

template <class T>
AttributeDefinitionBase* newAttributeDefinition() {
    return new AttributeDefinition<T>();
}

template <class T>
DAParameterValueDefinitionBase* newDAParameterValueDefinition() {
    return new DAParameterValueDefinition<T>();
}

template <class T>
SVDefinitionBase* newSVDefinition() {
    return new SVDefinition<T>();
}

template <class T>
PropertyInstanceDefinitionBase* newPropertyInstanceDefinition() {
    return new PropertyInstanceDefinition<T>();
}

template <class T>
DAParameterBase* newDAParameter() {
    return new DAParameter<T>();
}

// One constant table per type, living for the process as the factories require.
template <class T>
const TypedObjectCreators kCreators = {
    &newAttribute<T>,    &newAttributeDefinition<T>,        &newDAParameterValueDefinition<T>,
    &newSVDefinition<T>, &newPropertyInstanceDefinition<T>, &newDAParameter<T>};

template <class T>
void install() {
    // The key is derived from a value-initialized T, so a table cannot be filed under another
    // type's number by a slip in the list below. A new value type needs its own install line
    // there.
    setTypedObjectCreators(getKivDataType(T()), &kCreators<T>);
}

}  // namespace

void registerTypedObjectCreators() {
    install<signed char>();
    install<unsigned char>();
    install<short>();
    install<unsigned short>();
    install<int>();
    install<unsigned int>();
    install<float>();
    install<double>();
    install<KivBlock>();
    install<KivString>();
    install<long long>();
    install<unsigned long long>();
    install<KivBigBlock>();
    install<KivUnits>();
    install<KivPercent>();
    install<KivError>();
}

}  // namespace OV4
