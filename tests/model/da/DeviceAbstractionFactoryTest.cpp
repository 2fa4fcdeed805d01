/*
 * Checks how the factory keeps types by id, resolves names to ids, and builds blocks from what it
 * finds. A name leads to an id and the id to a type, so a name can outlast the type it was
 * registered with. The factory deletes the types it accepted when it shuts down or is destroyed,
 * and CountedType's live count shows which ones went. A refused type or definition stays with its
 * caller, which is why those are held in a unique_ptr.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "model/da/BadDeviceAbstractionTypeException.h"
#include "model/da/DAParameterException.h"
#include "model/da/DeviceAbstractionFactory.h"
#include "model/da/DuplicateDAParameterException.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "tests/model/da/DATestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using namespace datest;
using testsupport::messageOf;

namespace {

/// A type that counts the live ones, so that a test sees which the factory deleted.
struct CountedType : TestType {
    CountedType(unsigned int typeId, KivString const& name) : TestType(typeId, name) { ++live; }
    ~CountedType() override { --live; }
    static inline int live = 0;
};

TEST(DeviceAbstractionFactoryTest, AnUnregisteredIdGetsOneUnknownTypeButAnUnknownNameIsAnError) {
    DeviceAbstractionFactory factory;
    factory.startup();
    DeviceAbstractionInterface* type = factory.getInterface(7);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getType(), 7u);
    EXPECT_EQ(type->getName(), "unknown");
    EXPECT_TRUE(type->implementsType(7));
    EXPECT_FALSE(type->implementsType(8));
    // The type made on the first request is kept, so asking again for id 7 gives the same pointer.
    EXPECT_EQ(factory.getInterface(7), type);
    // The type made for id 7 calls itself "unknown", yet it adds no name entry, so the lookup by
    // that name still fails.
    EXPECT_EQ(messageOf<DeviceAbstractionException>([&] { factory.getInterface("unknown"); }),
              "Unknown device abstraction type = unknown");
    EXPECT_EQ(messageOf<BadDeviceAbstractionTypeException>(
                  [&] { delete factory.CreateDeviceAbstraction("unknown", 1, "x", nullptr); }),
              "Unknown device abstraction type = unknown");

    std::unique_ptr<DeviceAbstraction> da(factory.CreateDeviceAbstraction(7, 2, "EQ", nullptr));
    EXPECT_EQ(da->getType(), 7u);
    EXPECT_EQ(da->getId(), 2u);
    EXPECT_EQ(da->getName(), "EQ");
    // The type defines nothing, so the single parameter is the lock that the block adds itself.
    ASSERT_EQ(da->getParameterMap().size(), 1u);
    EXPECT_EQ(da->getParameterMap().begin()->first, PARAMETER_LOCK_DEPTH);
}

TEST(DeviceAbstractionFactoryTest, TheFirstTypeOfAnIdStaysAndEveryNameLeadsToIt) {
    // The count is static, so the checks compare against its value at the start and not against
    // zero.
    int const before = CountedType::live;
    {
        DeviceAbstractionFactory factory;
        auto* first = new CountedType(3, "first");
        auto second = std::make_unique<CountedType>(3, "second");
        factory.addInterface(first);
        factory.addInterface(second.get());  // not taken: still ours
        EXPECT_EQ(factory.getInterface(3), first);
        EXPECT_EQ(factory.getInterface("first"), first);
        EXPECT_EQ(factory.getInterface("second"), first);
        // Both are alive: one held by the factory, one by the unique_ptr.
        EXPECT_EQ(CountedType::live, before + 2);

        // After shutdown the names stay, and the id makes a fresh unknown type.
        factory.shutdown();
        EXPECT_EQ(CountedType::live, before + 1);
        // "first" still resolves to id 3, whose type is gone, so the id lookup makes an unknown
        // type just as it did for id 7.
        DeviceAbstractionInterface* fresh = factory.getInterface("first");
        EXPECT_EQ(fresh->getName(), "unknown");
        EXPECT_EQ(fresh->getType(), 3u);
        EXPECT_EQ(factory.getInterface("second"), fresh);
    }
    EXPECT_EQ(CountedType::live, before);
}

TEST(DeviceAbstractionFactoryTest, ATakenParameterIdIsRefusedAndTheTypeKeepsItsDefinition) {
    TestType type(3, "mixer");
    type.addParameterDefinition(new ParameterDefinition<int>(3, "first"));
    auto again = std::make_unique<ParameterDefinition<int>>(3, "second");
    EXPECT_EQ(messageOf<DuplicateDAParameterException>([&] { type.addParameterDefinition(again.get()); }),
              "Duplicate control found. Control ID = 3");
    // Its base is OV4Exception itself: a catch of the parameter failures must not take it.
    static_assert(!std::is_base_of_v<DAParameterException, DuplicateDAParameterException>);
    DeviceAbstraction da(1, "m", type, nullptr);
    EXPECT_EQ(da.getParameterBase(3).getName(), "first");
    // Definition 3 and the lock make two; the refused definition added nothing.
    EXPECT_EQ(da.getParameterMap().size(), 2u);
}

TEST(DeviceAbstractionFactoryTest, BlocksAreMadeByTypeNameWithTheTypesParametersInIdOrder) {
    Log log;
    auto* type = new TestType(3, "mixer");
    // The ids go in as 9, 2, 5 and the log below shows 2, 5, 9, so the order comes from the ids
    // and not from registration.
    for (unsigned int id : {9u, 2u, 5u})
        type->addParameterDefinition(new ParameterDefinition<int>(id, "p", 0, 1, 1, "", "", -1, 1, &log));
    type->setDefault("w", KivValue(2.0));
    DeviceAbstractionFactory factory;
    factory.addInterface(type);

    // A member that names its type is made through the name.
    DeviceAbstractionDefinition member(4, KivString("mixer"), "M");
    EXPECT_EQ(member.getType(), 0u);
    std::unique_ptr<DeviceAbstraction> da(
        factory.CreateDeviceAbstraction(member.getTypeName(), member.getId(), member.getName(), &member));
    EXPECT_EQ(take(log), "make 2; make 5; make 9");
    EXPECT_EQ(da->getDefinition(), &member);
    EXPECT_EQ(da->getType(), 3u);
    EXPECT_EQ(da->getId(), 4u);
    EXPECT_EQ(da->getName(), "M");
    // Three defined parameters plus the lock.
    EXPECT_EQ(da->getParameterMap().size(), 4u);
    EXPECT_EQ(da->getProperty("w", KivValue()).toDouble(), 2.0);

    // A block outlives its type: it copied what it needs.
    factory.shutdown();
    // The value 1 is the upper end of the definitions' range of -1 to 1.
    da->getParameterBase(5).setValueFromDouble(1, DAParameterIndex());
    EXPECT_EQ(da->getParameterAsDouble(5, DAParameterIndex()), 1.0);
}

}  // namespace
