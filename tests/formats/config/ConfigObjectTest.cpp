/*
 * Checks single config entries and the path that holds them. The tests fill the objects' public
 * fields by hand, so no parser takes part and class and properties must be in place before an
 * output is requested. The number of outputs follows from classId and the count properties, while
 * nextOutput is the state that moves on between calls. Much of the rest is about value types,
 * since a stored byte and a stored Long are not interchangeable when read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "core/values/KivValue.h"
#include "formats/config/ConfigObject.h"
#include "formats/config/RowConfig.h"

namespace {

// The cast picks the unsigned char form of KivValue; a bare int would give a KIV_LONG, which a
// byte read rejects.
OV4::KivValue byte(int value) {
    return OV4::KivValue(static_cast<unsigned char>(value));
}

}  // namespace

TEST(ConfigObject, OutputsAreHandedOutOnceEachThenMinusOne) {
    struct Case {
        const char* label;
        uint16_t classId;
        ConfigObject::PropertyMap properties;
        int outputs;
    };
    // A crossover has slots times bands outputs plus the mono one: 1 * 2 + 1 = 3. With 16 * 16 + 1
    // = 257 the count wraps to 1.
    const Case cases[] = {
        {"crossover without properties", 1706, {}, 6},
        {"crossover with mono sub",
         1706,
         {{"NumSlots", byte(1)}, {"NumBands", byte(2)}, {"MonoSub", byte(1)}},
         3},
        {"crossover count is taken modulo 256",
         1706,
         {{"NumSlots", byte(16)}, {"NumBands", byte(16)}, {"MonoSub", byte(1)}},
         1},
        {"crossover with no slots", 1706, {{"NumSlots", byte(0)}}, 0},
        {"other class uses NumChans", 1700, {{"NumChans", byte(2)}, {"NumSlots", byte(9)}}, 2},
        {"other class without NumChans has none", 1704, {}, 0},
        {"empty column has none", 0, {}, 0},
    };
    for (auto const& c : cases) {
        ConfigObject object;
        object.classId = c.classId;
        object.properties = c.properties;
        for (int i = 0; i < c.outputs; ++i) EXPECT_EQ(object.getNextAvailableOutput(), i) << c.label;
        // Asked twice, because an exhausted object must keep answering -1 without moving its
        // counter past the count.
        EXPECT_EQ(object.getNextAvailableOutput(), -1) << c.label;
        EXPECT_EQ(object.getNextAvailableOutput(), -1) << c.label;
        EXPECT_EQ(object.nextOutput, c.outputs) << c.label;
    }
}

TEST(ConfigObject, ACountPropertyOfAnotherTypeIsATypeMismatch) {
    ConfigObject object;
    object.classId = 1700;
    object.properties.insert_or_assign("NumChans", OV4::KivValue(2));
    try {
        object.getNextAvailableOutput();
        ADD_FAILURE() << "a Long count was read as a byte";
    } catch (OV4::KivValueTypeException const& e) {
        EXPECT_STREQ(e.what(), "KivValue type missmatch");
    }
}

TEST(ConfigObject, CloneCopiesEverythingButTheOutputCounter) {
    ConfigObject source;
    source.instanceName = "G";
    source.classId = 1700;
    source.properties.insert_or_assign("NumChans", byte(2));
    source.svValues["Bypass"] = "1";
    source.row = 3;
    source.column = 4;
    source.isReference = true;
    source.nextOutput = 2;

    ConfigObject clone;
    // Differs from both the source's 2 and a fresh object's value, so a copied or reset counter
    // would show up.
    clone.nextOutput = 1;
    clone.vClone(source);
    EXPECT_EQ(clone.instanceName, "G");
    EXPECT_EQ(clone.classId, 1700);
    EXPECT_EQ(clone.properties, source.properties);
    EXPECT_EQ(clone.svValues, source.svValues);
    EXPECT_EQ(clone.row, 3);
    EXPECT_EQ(clone.column, 4u);
    EXPECT_TRUE(clone.isReference);
    EXPECT_EQ(clone.nextOutput, 1);

    // Plain copying, unlike vClone, takes the counter along.
    ConfigObject copy = source;
    EXPECT_EQ(copy.nextOutput, 2);
}

TEST(ConfigObject, GetPropertyReturnsTheStoredValueOrTheFallbackWithTheirTypes) {
    ConfigObject object;
    object.properties.insert_or_assign("NumBands", byte(2));
    OV4::KivValue stored = object.getProperty("NumBands", OV4::KivValue(3));
    EXPECT_EQ(stored.getKivDataType(), OV4::KIV_UBYTE);
    EXPECT_EQ(stored.get<unsigned char>(), 2);
    OV4::KivValue fallback = object.getProperty("MonoSub", OV4::KivValue(3));
    EXPECT_EQ(fallback.getKivDataType(), OV4::KIV_LONG);
    EXPECT_EQ(fallback.get<int>(), 3);
    EXPECT_EQ(fallback.toString(), "3");
    EXPECT_EQ(OV4::KivValue(-4).toString(), "-4");
    EXPECT_EQ(byte(255).toString(), "255");
    EXPECT_THROW(stored.get<int>(), OV4::KivValueTypeException);
}

TEST(RowConfig, SetPOLengthensWithEmptyEntriesThenAssigns) {
    RowConfig path;
    ConfigObject object;
    object.instanceName = "D";
    object.classId = 1704;
    // Index 2 in an empty path needs two filler entries with classId 0 before it; the later
    // setPO(0) must overwrite without shortening the path.
    path.setPO(2, object);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].classId, 0);
    EXPECT_EQ(path[1].instanceName, "");
    EXPECT_EQ(path[2].instanceName, "D");

    object.instanceName = "E";
    path.setPO(0, object);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].instanceName, "E");
    EXPECT_EQ(path[2].instanceName, "D");
}
