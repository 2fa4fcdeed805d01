/*
 * Checks the registry that maps a type code to its factory, and what the factories create. A
 * lookup returns the same factory each time for an assigned code and throws for an unassigned one.
 * Factories can make value entries on their own, while their typed model objects need creators to
 * be installed first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "core/OV4Exception.h"
#include "core/values/KivTypeFactoryBase.h"
#include "core/values/KivValueEntryBase.h"

using namespace OV4;

TEST(KivTypeFactory, EachAssignedCodeHasOneFactoryWithItsName) {
    struct Case {
        unsigned code;
        const char* name;
    };
    const Case cases[] = {{0, "Byte"},      {1, "UByte"},   {2, "Word"},      {3, "UWord"},
                          {4, "Long"},      {5, "ULong"},   {6, "Float32"},   {7, "Float64"},
                          {8, "Block"},     {9, "String"},  {10, "Long64"},   {11, "ULong64"},
                          {12, "BigBlock"}, {125, "Units"}, {126, "Percent"}, {127, "Error"}};
    // Collects the factory pointers. The set ends up as large as the table only if no two codes
    // share a factory.
    std::set<KivTypeFactoryBase*> seen;
    for (const auto& c : cases) {
        const auto code = static_cast<KivDataType>(c.code);
        KivTypeFactoryBase* factory = getTypeFactory(code);
        EXPECT_STREQ(factory->getTypeName(), c.name) << c.code;
        EXPECT_EQ(getTypeFactory(code), factory) << c.code;
        EXPECT_STREQ(getDataTypeName(code), c.name) << c.code;
        seen.insert(factory);
    }
    EXPECT_EQ(seen.size(), std::size(cases));
}

TEST(KivTypeFactory, UnassignedCodesThrowAndLeaveTheRegistryWorking) {
    // Fetched before the first failing lookup, so the comparison in the loop shows that an
    // exception leaves the registered factories in place.
    KivTypeFactoryBase* units = getTypeFactory(KIV_UNITS);
    // 13 and 124 are the two ends of the gap between the assigned ranges, 128 is the first code
    // after the last assigned one, and 255 is the largest that fits a byte.
    for (unsigned code : {13u, 124u, 128u, 255u}) {
        try {
            getTypeFactory(static_cast<KivDataType>(code));
            ADD_FAILURE() << "no exception for code " << code;
        } catch (UnknownTypeException const& e) {
            EXPECT_STREQ(e.what(), "Unknown Kivnet type");
        }
        // The name lookup accepts the codes that getTypeFactory rejects and answers with a fixed
        // text instead of throwing.
        EXPECT_STREQ(getDataTypeName(static_cast<KivDataType>(code)), "UNKNOWN") << code;
        EXPECT_EQ(getTypeFactory(KIV_UNITS), units);
        EXPECT_STREQ(getTypeFactory(KIV_BIGBLOCK)->getTypeName(), "BigBlock");
    }
}

TEST(KivTypeFactory, CreatesANewZeroEntryOnEveryCall) {
    for (unsigned code : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 125u, 126u, 127u}) {
        KivTypeFactoryBase* factory = getTypeFactory(static_cast<KivDataType>(code));
        // The factory returns a raw pointer that the caller owns, so each entry goes straight into
        // a unique_ptr.
        std::unique_ptr<KivValueEntryBase> first(factory->createKivValueEntry());
        std::unique_ptr<KivValueEntryBase> second(factory->createKivValueEntry());
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(static_cast<unsigned>(first->getKivDataType()), code);
        // This holds for texts and blocks too: an empty String, code 9, reads as 0.0.
        EXPECT_EQ(first->toDouble(), 0.0) << code;
        EXPECT_TRUE(first->equals(*second)) << code;
    }
    std::unique_ptr<KivValueEntryBase> text(getTypeFactory(KIV_STRING)->createKivValueEntry());
    EXPECT_EQ(text->toString(), "");
}

// This suite never starts the object model, so no factory has the model's creators.
TEST(KivTypeFactory, ModelObjectsCannotBeMadeBeforeTheModelInstallsItsCreators) {
    for (unsigned code : {0u, 7u, 9u, 12u, 125u, 127u}) {
        KivTypeFactoryBase* factory = getTypeFactory(static_cast<KivDataType>(code));
        // The lambdas capture the factory by reference, so they must run within this pass of the
        // loop.
        const std::function<void()> creations[] = {[&] { factory->createAttribute(); },
                                                   [&] { factory->createAttributeDefinition(); },
                                                   [&] { factory->createDAParameterValueDefinition(); },
                                                   [&] { factory->createSVDefinition(); },
                                                   [&] { factory->createPropertyInstanceDefinition(); },
                                                   [&] { factory->createDAParameter(); }};
        for (auto const& create : creations) {
            try {
                create();
                ADD_FAILURE() << "no exception for code " << code;
            } catch (ModelNotStartedException const& e) {
                EXPECT_STREQ(e.what(), "Object model not started: its typed objects cannot be created yet");
            }
        }
        // The same factory still makes a value entry after six failed creations, so entries do not
        // depend on the model.
        std::unique_ptr<KivValueEntryBase> entry(factory->createKivValueEntry());
        EXPECT_EQ(static_cast<unsigned>(entry->getKivDataType()), code);
    }
    EXPECT_THROW(setTypedObjectCreators(static_cast<KivDataType>(13), nullptr), UnknownTypeException);
}
