// The stream forms of a state variable made from a real definition: the full form with its version
// gate, the value form through the access rules, the attribute form, and properties answered by the
// definition.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/streams/KivMemoryStream.h"
#include "core/streams/KivStreamProperties.h"
#include "model/structure/members/SVDefinition.h"
#include "tests/model/structure/StructureTestSupport.h"
#include "tests/model/sv/SVTestSupport.h"
#include "tests/support/ExceptionText.h"

using OV4::KivString;
using OV4::KivValue;
using OV4::SVDefinition;
using structuretest::bytesOf;
using structuretest::fill;
using structuretest::hexOf;
using structuretest::VersionedStream;
using testsupport::messageOf;

namespace {

/// The definitions bound to a recording owner, and the SVs made from them.
class SVStreamFormTest : public testing::Test {
protected:
    // Binds the definitions before any test makes an SV from them. One that skips this, like
    // "Free" below, fails with "SV Owner not set" as soon as a value is written out.
    SVStreamFormTest() {
        unsigned int counter = 1;
        gain.initializeDefinitions(&owner, counter);
        level.initializeDefinitions(&owner, counter);
        units.initializeDefinitions(&owner, counter);
    }

    template <class T>
    static OV4::SV<T>& typed(std::unique_ptr<OV4::SVBase> const& sv) {
        return dynamic_cast<OV4::SV<T>&>(*sv);
    }

    // Writes into a fresh stream each time, so two results can be compared as whole hex texts.
    static std::string written(OV4::SVBase const& sv, unsigned int version = 9) {
        VersionedStream out(version);
        sv.serialize(out);
        return hexOf(out.getBytes());
    }

    // Declared before the definitions, which are given its address, so it is destroyed after them.
    svtest::RecordingOwner owner;
    // The last three arguments are min 10, max 1000 and default 100; the 7 before them is the
    // default instance flags, which appears as 0007 in the full form.
    SVDefinition<unsigned short> gain{1, 1503, "Gain", "", 0x10000, 7, 10, 1000, 100};
    SVDefinition<float> level{2, 9999, "Level", "", 0, 7, 0, 1, 0.5f};
    SVDefinition<OV4::KivUnits> units{3, 9999, "Units", "", 0, 7, {-10}, {10}, {}};
};

// --- Full form ---

TEST_F(SVStreamFormTest, FullFormWritesPresenceNamesFlagsPositionsAndValue) {
    auto sv = gain.createSV(4);
    // In order: a presence byte for the name and one for the alias, the instance flags in two
    // bytes, channel, band, slot and number in four bytes each, then the value 0x0064 = 100, high
    // byte first.
    EXPECT_EQ(written(*sv), hexOf(bytesOf("00 00 0007 00000000 00000000 00000000 00000000 0064")));

    // An empty name counts as set and is written as 01 with length 0. An empty alias is written as
    // 00, just like one that was never set.
    sv->setName("");
    sv->setAlias("");
    EXPECT_EQ(written(*sv), hexOf(bytesOf("01 00000000 00 0007 00000000 00000000 00000000 00000000 0064")));

    auto named = gain.createSV(4, "Out", "O");
    named->channel = 1;
    named->band = 2;
    named->slot = 3;
    named->number = 4;
    // Each text is a presence byte, a four-byte length and its characters: "Out" is 01, 00000003,
    // 4f7574.
    std::string hex = written(*named);
    EXPECT_EQ(
        hex,
        hexOf(bytesOf("01 00000003 4f7574 01 00000001 4f 0007 00000001 00000002 00000003 00000004 0064")));

    // Starts without a name or positions, so all it writes afterwards must have come from the
    // stream.
    auto copy = gain.createSV(4);
    VersionedStream in(9);
    fill(in, hex);
    copy->deserialize(in);
    EXPECT_EQ(written(*copy), hex);
    EXPECT_EQ(copy->getName(), "Out");
    EXPECT_EQ(copy->getAlias(), "O");
    EXPECT_EQ(owner.take(), "") << "reading the full form tells the owner nothing";
}

TEST_F(SVStreamFormTest, FullFormReaderKeepsPositionsBeforeVersionTwoAndTakesAnyPresenceByte) {
    struct Case {
        unsigned int version;
        std::string hex;
        char const* name;
        unsigned int channel;
        unsigned short value;
    };
    // The version 1 form has no positions, so its value follows the flags directly and the channel
    // keeps its earlier 9. In the last row the presence byte ff counts as present just as 01 does.
    // The value 0200 is 512.
    const Case cases[] = {
        {1, "00 00 0003 0200", "", 9, 512},
        {2, "00 00 0003 00000001 00000002 00000003 00000004 0200", "", 1, 512},
        {9, "ff 00000001 58 00 0003 00000001 00000002 00000003 00000004 0200", "X", 1, 512},
    };
    for (auto const& c : cases) {
        auto sv = gain.createSV(4);
        // Set to a number that no stream here carries, which tells a skipped channel from one that
        // was read.
        sv->channel = 9;
        VersionedStream in(c.version);
        fill(in, c.hex);
        sv->deserialize(in);
        EXPECT_EQ(sv->getName(), c.name) << c.version;
        EXPECT_EQ(sv->getInstanceFlags(), 3) << c.version;
        EXPECT_EQ(sv->channel, c.channel) << c.version;
        EXPECT_EQ(typed<unsigned short>(sv).getValue(OV4::Admin, false), c.value) << c.version;
    }
}

// --- Value form ---

TEST_F(SVStreamFormTest, ValueFormGoesThroughTheAccessRulesWhereTheFullFormDoesNot) {
    auto sv = level.createSV(2);
    auto& value = typed<float>(sv);
    VersionedStream full(9);
    // 40a00000 is the float 5.0, well above this definition's max of 1.
    fill(full, "00 00 0007 00000000 00000000 00000000 00000000 40a00000");
    sv->deserialize(full);
    EXPECT_EQ(value.getValue(OV4::Admin, false), 5.0f) << "the full form is stored unchecked";

    VersionedStream in(9);
    KivValue(5.0f).serialize(in);
    sv->deserializeValue(in, svtest::requester);
    EXPECT_EQ(value.getValue(OV4::Admin, false), 1.0f) << "the value form is range-checked";
    // One entry only: the full form read earlier in the test was not reported, the value form was.
    EXPECT_EQ(owner.take(), "change(true,2)");

    VersionedStream wrongType(9);
    // 0.25 lies within the range but is a double, and the value form does not convert to float.
    // The value stays as it was.
    KivValue(0.25).serialize(wrongType);
    EXPECT_EQ(messageOf([&] { sv->deserializeValue(wrongType, svtest::requester); }),
              "KivValue type missmatch");
    EXPECT_EQ(value.getValue(OV4::Admin, false), 1.0f);

    // Type and range are both fine this time, so the refusal comes from the owner's permission
    // alone.
    owner.maySet = false;
    VersionedStream refused(9);
    KivValue(0.25f).serialize(refused);
    EXPECT_EQ(messageOf([&] { sv->deserializeValue(refused, svtest::requester); }),
              "Security exception : user cannot set sv");
    EXPECT_EQ(value.getValue(OV4::Admin, false), 1.0f);
}

TEST_F(SVStreamFormTest, ValueFormWritesTheTypedValueAndNeedsTheOwner) {
    auto sv = units.createSV(3);
    typed<OV4::KivUnits>(sv).setValue(OV4::KivUnits{1.5}, OV4::Admin, false);
    // Empties the log, so that the read(3) below can come only from serializeValue.
    owner.take();
    VersionedStream out(9);
    sv->serializeValue(out);
    // One type byte, then the double 1.5 with its low byte first, unlike the numbers of the full
    // form, which have the high byte first.
    EXPECT_EQ(hexOf(out.getBytes()), hexOf(bytesOf("7d 000000000000f83f")));
    EXPECT_EQ(owner.take(), "read(3)");

    // This definition is never bound to an owner. The value form needs one, and fails before it
    // puts a single byte into the stream.
    SVDefinition<float> unbound(5, 9999, "Free", "", 0, 7, 0, 1, 0);
    OV4::SV<float> orphan(5, unbound);
    VersionedStream none(9);
    EXPECT_EQ(messageOf([&] { orphan.serializeValue(none); }), "SV Owner not set");
    EXPECT_TRUE(none.getBytes().empty());
}

// --- Attribute form and properties ---

TEST_F(SVStreamFormTest, AttributeFormWritesAndSetsOneAttribute) {
    auto sv = gain.createSV(4);
    VersionedStream out(9);
    sv->serializeAttribute(out, OV4::SVBase::ATTRIBUTE_MIN);
    // The attribute form is the type byte followed by the value: the min 10 as 000a.
    EXPECT_EQ(hexOf(out.getBytes()), hexOf(bytesOf("03 000a")));

    VersionedStream in(9);
    KivValue(static_cast<unsigned short>(50)).serialize(in);
    // The value is still the default 100, so lowering the SV's own max to 50 pulls it down to 50
    // as well.
    sv->deserializeAttribute(in, OV4::SVBase::ATTRIBUTE_MAX, svtest::requester);
    EXPECT_EQ(typed<unsigned short>(sv).getMax(), 50);
    EXPECT_EQ(typed<unsigned short>(sv).getValue(OV4::Admin, false), 50) << "the value follows the new max";
    EXPECT_EQ(gain.getMax(), 1000) << "the definition keeps its own";

    VersionedStream unknown(9);
    // c8 is no known type byte, so reading the value throws and the attribute is not set.
    fill(unknown, "c8 00");
    EXPECT_EQ(
        messageOf([&] { sv->deserializeAttribute(unknown, OV4::SVBase::ATTRIBUTE_MAX, svtest::requester); }),
        "Unknown Kivnet type");
}

TEST_F(SVStreamFormTest, PropertiesComeFromTheDefinition) {
    gain.addProperty("unit", KivValue(KivString("dB")));
    auto sv = gain.createSV(4);
    EXPECT_EQ(sv->getProperty("unit", KivValue()).toString(), "dB");
    // A missing key returns the fallback handed in, here 7.
    EXPECT_EQ(sv->getProperty("absent", KivValue(7)).toDouble(), 7);
    // The map is replaced, not merged: "stale" is gone afterwards and one entry is left.
    std::map<KivString, KivValue> properties{{"stale", KivValue(1)}};
    sv->getProperties(properties);
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(properties.begin()->first, "unit");
}

}  // namespace
