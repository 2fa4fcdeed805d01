// The model's creators installed into the value layer's type factories: once installed, each factory
// makes the model's typed objects of its own type; installing again changes nothing.
#include <gtest/gtest.h>

#include <memory>

#include "core/values/KivBlock.h"
#include "core/values/KivString.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/TypedObjectCreators.h"
#include "model/da/DAParameter.h"
#include "model/structure/members/AttributeDefinition.h"
#include "model/structure/members/DAParameterValueDefinition.h"
#include "model/structure/members/PropertyInstanceDefinition.h"
#include "model/structure/members/SVDefinition.h"
#include "model/sv/Attribute.h"

namespace {

using namespace OV4;

// Only Made is named by the caller; Base is deduced from the creator's return type. A null pointer
// gives false, like an object of another type.
template <class Made, class Base>
bool makes(Base* made) {
    // Takes ownership before the cast, so the new object is freed whatever the answer.
    std::unique_ptr<Base> owned(made);
    return dynamic_cast<Made*>(owned.get()) != nullptr;
}

// T and code have to describe the same type: the factory is looked up by code, while the expected
// classes are built from T. Each code passed needs a factory, as the lookup result is dereferenced
// at once.
template <class T>
void expectFactoryMakesTypeOf(KivDataType code) {
    // Names the data type in each failure below, since the same checks run for every type.
    SCOPED_TRACE(getDataTypeName(code));
    KivTypeFactoryBase const& factory = *getTypeFactory(code);
    EXPECT_TRUE(makes<Attribute<T>>(factory.createAttribute()));
    EXPECT_TRUE(makes<AttributeDefinition<T>>(factory.createAttributeDefinition()));
    EXPECT_TRUE(makes<DAParameterValueDefinition<T>>(factory.createDAParameterValueDefinition()));
    EXPECT_TRUE(makes<SVDefinition<T>>(factory.createSVDefinition()));
    EXPECT_TRUE(makes<PropertyInstanceDefinition<T>>(factory.createPropertyInstanceDefinition()));
    EXPECT_TRUE(makes<DAParameter<T>>(factory.createDAParameter()));
}

TEST(TypedObjectCreators, EachFactoryMakesTheModelsObjectsOfItsOwnType) {
    registerTypedObjectCreators();
    // Called twice on purpose: the checks below run against the state after the repeat.
    registerTypedObjectCreators();
    expectFactoryMakesTypeOf<signed char>(KIV_BYTE);
    expectFactoryMakesTypeOf<unsigned short>(KIV_UWORD);
    expectFactoryMakesTypeOf<float>(KIV_FLOAT32);
    expectFactoryMakesTypeOf<KivBlock>(KIV_BLOCK);
    expectFactoryMakesTypeOf<KivString>(KIV_STRING);
    expectFactoryMakesTypeOf<unsigned long long>(KIV_ULONG64);
    expectFactoryMakesTypeOf<KivBigBlock>(KIV_BIGBLOCK);
    expectFactoryMakesTypeOf<KivUnits>(KIV_UNITS);
    expectFactoryMakesTypeOf<KivError>(KIV_ERROR);
}

}  // namespace
