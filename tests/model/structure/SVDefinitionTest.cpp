// State-variable definitions: their framed stream form at each version, the typed reader's refusals,
// the choice of control law, the SVs they create, and their part in expansion and naming.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/TypedObjectCreators.h"
#include "model/laws/ControlLawFactory.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/members/AttributeDefinitionBase.h"
#include "model/structure/members/SVDefinition.h"
#include "tests/model/structure/RecordingStructure.h"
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

// UWord, class 1500, id 1, "Gain", no alias, flags 0x10000, instance flags 7, no enums, min 10,
// max 1000, default 100. Each limit is an attribute body: id, name, min, max, value, enum count,
// property count.
const std::string kFixtureV9 =
    "00000003 03 00000000 00000000 00000000 00000000 00000000 0001 05dc 00000004 4761696e 00000000 00010000"
    " 0007 00 00000000"
    " 0000 00000000 0000 0000 000a 00000000 00000000"
    " 0000 00000000 0000 0000 03e8 00000000 00000000"
    " 0064";
// Version 4: no default instance flags, no property counts in the limits.
const std::string kFixtureV4 =
    "00000003 03 00000000 00000000 00000000 00000000 00000000 0001 05dc 00000004 4761696e 00000000 00010000"
    " 00 00000000"
    " 0000 00000000 0000 0000 000a 00000000"
    " 0000 00000000 0000 0000 03e8 00000000"
    " 0064";
// Version 2: no debug info either.
const std::string kFixtureV2 =
    "00000003 03 00000000 00000000 00000000 00000000 0001 05dc 00000004 4761696e 00000000 00010000"
    " 00 00000000"
    " 0000 00000000 0000 0000 000a 00000000"
    " 0000 00000000 0000 0000 03e8 00000000"
    " 0064";

// Turns hex text into bytes, loads them into a stream of the given version and reads one member
// from it. The caller owns the result, and a read error passes through as an exception before
// there is anything to own.
std::unique_ptr<OV4::StructureMember> readMember(unsigned int version, std::string const& hex) {
    VersionedStream in(version);
    fill(in, hex);
    return std::unique_ptr<OV4::StructureMember>(OV4::StructureMember::deserializeMember(in));
}

// Holds the same values as kFixtureV9, field by field: class 1500 is 05dc, maximum 1000 is 03e8
// and default 100 is 0064. Change one and the other must follow, since a test compares their
// bytes.
SVDefinition<unsigned short> gainDefinition() {
    return SVDefinition<unsigned short>(1, 1500, "Gain", "", 0x10000, 7, 10, 1000, 100);
}

/// An owner that names SVs the way a structure with dynamic names does.
class NamingOwner : public svtest::RecordingOwner {
public:
    // Leaves name untouched while dynamicNames is false, so the caller keeps whatever it passed
    // in. When true, id 3 gives "Chan_3_Gain".
    void getSVName(unsigned short svId, KivString& name) override {
        if (dynamicNames) name = "Chan_" + std::to_string(svId) + "_Gain";
    }
    bool dynamicNames = false;
};

/// Logs each onSV call as "begin|end <id> <name> '<alias>'".
class SVRecordingStructure : public structuretest::StubStructure {
public:
    void onSV(bool begin, unsigned short svId, KivString const& name, KivString const& alias,
              OV4::SVDefinitionBase*, OV4::MemberInfo&) override {
        // The alias is quoted so that an empty one still shows up in the expected line, as ''.
        log.push_back(std::string(begin ? "begin " : "end ") + std::to_string(svId) + " " + name + " '" +
                      alias + "'");
    }
    // Tests also hand this list to SVChildMember, which puts begin, child and end lines in one
    // sequence whose order can be checked.
    std::vector<std::string> log;
};

/// A child member that logs its expansion, or fails with "child failed".
class SVChildMember : public OV4::StructureMember {
public:
    // Keeps a reference to the log, not a copy, so the vector must outlive this member.
    SVChildMember(std::vector<std::string>& log, bool fails) : _log(log), _fails(fails) {}
    unsigned int getMemberType() const override { return 2; }
    // Does not look at its own condition. If a parent with a false condition expanded its children
    // anyway, "child" would appear in the log and give it away.
    void expand(OV4::KivObjectStructure*, OV4::ExpandInfo const&, OV4::MemberInfo&, bool) override {
        if (_fails) throw OV4::OV4Exception("child failed");
        _log.push_back("child");
    }

private:
    std::vector<std::string>& _log;
    bool _fails;
};

class SVDefinitionTest : public testing::Test {
protected:
    // Definitions find their control law in the factory by class id, and reading one from a stream
    // needs the typed creators, so both are set up before a test body runs. The destructor shuts
    // the law factory down again after each test.
    SVDefinitionTest() {
        OV4::registerTypedObjectCreators();
        OV4::ControlLawFactory::startup();
    }
    ~SVDefinitionTest() override { OV4::ControlLawFactory::shutdown(); }
};

// --- Stream form ---

TEST_F(SVDefinitionTest, FixtureReadsAtEachVersionAndWritesBackAtNine) {
    // The sizes guard the fixtures against typing slips. Version 9 is 25 bytes up to the debug
    // info, 27 for id, class, names, flags, instance flags and enums, 20 for each limit and 2 for
    // the default: 94.
    EXPECT_EQ(bytesOf(kFixtureV9).size(), 94u);
    // Ten bytes fewer than version 9: two for the instance flags and four for the property count
    // in each of the two limits.
    EXPECT_EQ(bytesOf(kFixtureV4).size(), 84u);
    // Four bytes fewer again, the length field of the empty debug info.
    EXPECT_EQ(bytesOf(kFixtureV2).size(), 80u);
    struct Case {
        unsigned int version;
        std::string const& hex;
    };
    const Case cases[] = {{9, kFixtureV9}, {4, kFixtureV4}, {2, kFixtureV2}};
    for (auto const& c : cases) {
        auto member = readMember(c.version, c.hex);
        auto* definition = dynamic_cast<SVDefinition<unsigned short>*>(member.get());
        // Must be an ASSERT, because the lines below dereference the pointer and a wrong value
        // type would make the cast null.
        ASSERT_NE(definition, nullptr) << c.version;
        EXPECT_EQ(definition->getMemberType(), 3u);
        EXPECT_EQ(definition->getKivDataType(), OV4::KIV_UWORD);
        EXPECT_EQ(definition->getId(), 1);
        EXPECT_EQ(definition->getClassId(), 1500);
        EXPECT_EQ(definition->getName(), "Gain");
        EXPECT_EQ(definition->getAlias(), "");
        EXPECT_EQ(definition->getFlags(), 0x10000u);
        EXPECT_TRUE(definition->isInPresets());
        EXPECT_FALSE(definition->isSensor());
        // Versions 4 and 2 do not carry this field, yet 7 is expected from them too: the reader
        // has to supply it as the default for older streams.
        EXPECT_EQ(definition->getDefaultInstanceFlags(), 7) << c.version;
        EXPECT_FALSE(definition->areEnumsSet());
        EXPECT_EQ(definition->getMin(), 10) << c.version;
        EXPECT_EQ(definition->getMax(), 1000) << c.version;
        EXPECT_EQ(definition->getDefault(), 100) << c.version;
        // Class 1500 is the Byte law: a UWord definition keeps to its type's default.
        EXPECT_EQ(&definition->getControlLaw(), &SVDefinition<unsigned short>::_defaultControlLaw);
        // The output is version 9 whatever version was read, so the older fixtures must come back
        // with the added fields filled in: instance flags 7, empty debug info and zero property
        // counts.
        VersionedStream out(9);
        OV4::StructureMember::serializeMember(out, *definition);
        // Passing the fixture through bytesOf and hexOf removes its spaces, so both sides have the
        // same format and a mismatch prints as readable hex.
        EXPECT_EQ(hexOf(out.getBytes()), hexOf(bytesOf(kFixtureV9))) << c.version;
    }
    // The constructor with fields writes the same bytes.
    VersionedStream out(9);
    OV4::StructureMember::serializeMember(out, gainDefinition());
    EXPECT_EQ(hexOf(out.getBytes()), hexOf(bytesOf(kFixtureV9)));
}

TEST_F(SVDefinitionTest, EveryValueTypeRoundTripsWithPropertiesEnumsAndChildren) {
    std::vector<std::unique_ptr<OV4::SVDefinitionBase>> definitions;
    definitions.emplace_back(new SVDefinition<signed char>(2, 1600, "Mute", "M", 0x2, 1, -1, 1, 0));
    definitions.emplace_back(new SVDefinition<unsigned char>(3, 1501, "A", "", 0, 0, 1, 2, 3));
    definitions.emplace_back(new SVDefinition<short>(4, 1502, "B", "", 0, 0, -4, 4, 2));
    // Limits are picked to need the full width of their type where that matters: 70000 does not
    // fit in 16 bits, 4000000000 exceeds a signed 32-bit integer, 1e300 exceeds a float and 1LL <<
    // 40 needs more than 32 bits.
    definitions.emplace_back(new SVDefinition<int>(5, 1504, "C", "", 0, 0, -70000, 70000, 5));
    definitions.emplace_back(new SVDefinition<unsigned int>(6, 1505, "D", "", 0, 0, 0, 4000000000u, 7));
    definitions.emplace_back(new SVDefinition<float>(7, 1606, "E", "", 0, 0, -3.5f, 12.25f, -1.5f));
    definitions.emplace_back(new SVDefinition<double>(8, 1507, "F", "", 0, 0, -1e300, 1e300, 0.125));
    definitions.emplace_back(new SVDefinition<OV4::KivBlock>(
        9, 1508, "G", "", 0, 0, OV4::KivBlock(), OV4::KivBlock(), OV4::KivBlock::fromString("ab")));
    definitions.emplace_back(new SVDefinition<KivString>(10, 1509, "H", "", 0, 0, "", "", "text"));
    definitions.emplace_back(
        new SVDefinition<long long>(11, 1510, "I", "", 0, 0, -(1LL << 40), 1LL << 40, 9));
    // The default 1ULL << 63 sets just the top bit, which a detour through a signed or floating
    // type could damage, and ~0ULL is the largest value of the type.
    definitions.emplace_back(
        new SVDefinition<unsigned long long>(12, 1511, "J", "", 0, 0, 0, ~0ULL, 1ULL << 63));
    definitions.emplace_back(new SVDefinition<OV4::KivBigBlock>(13, 1512, "K", "", 0, 0, OV4::KivBigBlock(),
                                                                OV4::KivBigBlock(), OV4::KivBigBlock()));
    definitions.emplace_back(new SVDefinition<OV4::KivUnits>(14, 1513, "L", "", 0, 0, OV4::KivUnits{-2.5},
                                                             OV4::KivUnits{2.5}, OV4::KivUnits{1.5}));
    definitions.emplace_back(new SVDefinition<OV4::KivPercent>(15, 1514, "M", "", 0, 0, OV4::KivPercent{0},
                                                               OV4::KivPercent{100}, OV4::KivPercent{50}));
    definitions.emplace_back(new SVDefinition<OV4::KivError>(16, 1515, "N", "", 0, 0, OV4::KivError{1},
                                                             OV4::KivError{9}, OV4::KivError{4}));
    // The first definition alone also carries the optional parts: enums, a property, a condition,
    // debug info and a child. The others go through with those parts empty.
    definitions[0]->setEnums({"Off", "On"});
    definitions[0]->addProperty("unit", KivValue(KivString("dB")));
    // Nothing in this test expands the definition, so the condition just has to survive as text
    // and x need not exist.
    definitions[0]->setCondition("x > 1");
    definitions[0]->setDebugInfo("line 3");
    // A float child inside a signed char parent: the nested member must be restored from its own
    // type code, not from its parent's.
    definitions[0]->addMember(new SVDefinition<float>(17, 9999, "Child", "", 0, 7, 0, 1, 0.5f));
    for (auto const& definition : definitions) {
        VersionedStream out(9);
        OV4::StructureMember::serializeMember(out, *definition);
        std::unique_ptr<OV4::StructureMember> read(OV4::StructureMember::deserializeMember(out));
        auto* typed = dynamic_cast<OV4::SVDefinitionBase*>(read.get());
        ASSERT_NE(typed, nullptr) << definition->getName();
        EXPECT_EQ(typed->getKivDataType(), definition->getKivDataType()) << definition->getName();
        VersionedStream again(9);
        OV4::StructureMember::serializeMember(again, *read);
        // Comparing the second writing with the first covers the written fields of every type
        // without needing typed getters. A field lost or altered on reading would change the
        // bytes.
        EXPECT_EQ(hexOf(again.getBytes()), hexOf(out.getBytes())) << definition->getName();
    }
}

TEST_F(SVDefinitionTest, UnknownValueTypesAndCutBodiesFailWithoutADefinition) {
    // Tries two member types, 3 and 17, each with the value type codes 13 and 200. substr(11)
    // skips the fixture's own member type, a space and its code 03, so the rest of the body is
    // intact and the code is what gets refused.
    for (std::string memberType : {"00000003", "00000011"}) {
        for (std::string code : {"0d", "c8"}) {
            EXPECT_EQ(messageOf([&] { readMember(9, memberType + code + kFixtureV9.substr(11)); }),
                      "Stream read error")
                << memberType << " " << code;
        }
    }
    // A body that ends early fails as the stream does, and the half-read definition is freed.
    auto bytes = bytesOf(kFixtureV9);
    // The cuts fall at different stages. 5 ends right after the value type code, before any field;
    // 30 leaves one byte of the name's length, which starts at offset 29; size - 1 lacks the last
    // byte of the default value.
    for (size_t cut : {size_t(5), size_t(30), bytes.size() - 1}) {
        VersionedStream in(9);
        in.write(bytes.data(), static_cast<unsigned int>(cut));
        // The delete matters if the read unexpectedly succeeds: the member is then freed while the
        // missing exception is reported.
        EXPECT_THROW(delete OV4::StructureMember::deserializeMember(in), OV4::KivStreamReadException) << cut;
    }
}

TEST_F(SVDefinitionTest, FactoryMadeDefinitionsWaitForTheirBodyWithZeroes) {
    std::unique_ptr<OV4::SVDefinitionBase> made(OV4::getTypeFactory(OV4::KIV_FLOAT32)->createSVDefinition());
    // A cast to a reference throws std::bad_cast if the factory made another type, so the test
    // fails here instead of going on with a null pointer.
    auto& definition = dynamic_cast<SVDefinition<float>&>(*made);
    EXPECT_EQ(definition.getMin(), 0.0f);
    EXPECT_EQ(definition.getMax(), 0.0f);
    EXPECT_EQ(definition.getDefault(), 0.0f);
    EXPECT_EQ(definition.getClassId(), 0);
    // The limits and class id start at zero, but the flags do not: 0x10000 and instance flags 7
    // are set before any body is read.
    EXPECT_EQ(definition.getFlags(), 0x10000u);
    EXPECT_EQ(definition.getDefaultInstanceFlags(), 7);
    EXPECT_EQ(&definition.getControlLaw(), &SVDefinition<float>::_defaultControlLaw);
    std::unique_ptr<OV4::AttributeDefinitionBase> attribute(
        OV4::getTypeFactory(OV4::KIV_STRING)->createAttributeDefinition());
    EXPECT_EQ(attribute->getKivDataType(), OV4::KIV_STRING);
}

// --- Control law ---

TEST_F(SVDefinitionTest, LawIsTheRegisteredOneOfItsTypeElseTheTypesDefault) {
    SVDefinition<float> gain(1, 1606, "Gain", "", 0, 7, 0, 1, 0);
    // Compares addresses, not contents: the definition must refer to the factory's registered law
    // itself.
    EXPECT_EQ(&gain.getControlLawBase(), OV4::ControlLawFactory::getControlLaw(1606));

    SVDefinition<float> unknown(1, 9999, "Gain", "", 0, 7, 0, 1, 0);
    OV4::ControlLaw<float> const& law = unknown.getControlLaw();
    EXPECT_EQ(&law, &SVDefinition<float>::_defaultControlLaw);
    EXPECT_EQ(law.getKivDataType(), OV4::KIV_FLOAT32);
    float min = law.getMin();
    float max = law.getMax();
    // The limits are compared as bit patterns, which allows no rounding. They differ just in the
    // sign bit, so the range is symmetric, and they lie slightly below the largest finite float,
    // 0x7F7FFFFF.
    uint32_t minBits = 0;
    uint32_t maxBits = 0;
    std::memcpy(&minBits, &min, 4);
    std::memcpy(&maxBits, &max, 4);
    EXPECT_EQ(minBits, 0xFF7FC99Eu);
    EXPECT_EQ(maxBits, 0x7F7FC99Eu);
    EXPECT_TRUE(unknown.getEnums().empty());

    // Class 1600 is a signed-char law: a float definition must not read it as its own.
    SVDefinition<float> mismatched(1, 1600, "Mute", "", 0, 7, 0, 1, 0);
    EXPECT_EQ(&mismatched.getControlLaw(), &SVDefinition<float>::_defaultControlLaw);
    EXPECT_TRUE(mismatched.getEnums().empty());

    SVDefinition<signed char> mute(1, 1600, "Mute", "", 0, 7, 0, 1, 0);
    // No enums were given to this definition, so the list comes from the law of class 1600.
    EXPECT_EQ(mute.getEnums(), (std::vector<KivString>{"Off", "On"}));
    // An empty list still counts as set. It hides the law's "Off" and "On" instead of falling back
    // to them, which is why areEnumsSet and the list itself are checked separately.
    mute.setEnums({});
    EXPECT_TRUE(mute.areEnumsSet());
    EXPECT_TRUE(mute.getEnums().empty());
}

// --- Creating SVs ---

TEST_F(SVDefinitionTest, CreatedSVsStartAtTheRangeCheckedDefaultAndTakeTheirNames) {
    NamingOwner owner;
    // The default 500 lies above the maximum 100 on purpose, so a created SV must start at 100.
    // Instance flags 5 differ from the usual 7 to show that they come from this definition.
    SVDefinition<unsigned short> definition(4, 1503, "Gain", "G", 0, 5, 10, 100, 500);
    unsigned int counter = 1;
    // Gives the definition its owner. Without this step createSV fails with "SV Owner not set".
    definition.initializeDefinitions(&owner, counter);

    auto named = definition.createSV(9, "Out_Gain", "OG");
    auto& sv = dynamic_cast<OV4::SV<unsigned short>&>(*named);
    EXPECT_EQ(sv.getId(), 9);
    EXPECT_EQ(sv.getValue(OV4::Admin, false), 100);
    EXPECT_EQ(sv.getInstanceFlags(), 5);
    EXPECT_EQ(sv.getName(), "Out_Gain");
    EXPECT_EQ(sv.getAlias(), "OG");
    // The definition is converted to the interface type first, since a base part may sit at
    // another address than the whole object.
    EXPECT_EQ(&sv.getDefinition(), static_cast<OV4::ISVDefinition<unsigned short> const*>(&definition));
    EXPECT_EQ(owner.take(), "") << "the default is set without notice";

    // Created without a name or alias, so it has none of its own to return and depends on the
    // owner for a name.
    auto plain = definition.createSV(3);
    EXPECT_EQ(plain->getName(), "");
    EXPECT_EQ(plain->getAlias(), "");
    // The SV already exists when the switch is flipped, so the new answer shows that its name is
    // asked for on each call and not stored at creation.
    owner.dynamicNames = true;
    EXPECT_EQ(plain->getName(), "Chan_3_Gain");
    // With an id, getName also asks the owner and gives that SV's name. Without one it returns the
    // definition's own, as the fixture test does with "Gain".
    EXPECT_EQ(definition.getName(7), "Chan_7_Gain");
}

TEST_F(SVDefinitionTest, WithoutOwnerCreatingFailsAndKeepsNothing) {
    // No call to initializeDefinitions follows, so the definition has no owner. Both forms of
    // createSV, the naming by id and getOwner itself must then fail with the same message.
    auto definition = gainDefinition();
    EXPECT_EQ(messageOf([&] { definition.createSV(1, "Gain", ""); }), "SV Owner not set");
    EXPECT_EQ(messageOf([&] { definition.createSV(1); }), "SV Owner not set");
    EXPECT_EQ(messageOf([&] { definition.getName(1); }), "SV Owner not set");
    EXPECT_EQ(messageOf([&] { definition.getOwner(); }), "SV Owner not set");
}

// --- Expansion and naming ---

class SVDefinitionExpandTest : public SVDefinitionTest {
protected:
    // The base constructor has already set up the creators and laws. Scripting is added for the
    // tests that evaluate a condition or an expression.
    SVDefinitionExpandTest() { structuretest::startScripting(); }

    /// A channel group of one instance around the definition, expanded at the given SV offset.
    std::vector<std::string> expandInChannel(OV4::SVDefinitionBase* definition, unsigned int offset = 0) {
        OV4::MemberGroup group(OV4::GROUP_CHANNEL, 1, "Chan", 1u, OV4::StartDelta(0, 0), OV4::StartDelta(),
                               OV4::StartDelta(), OV4::StartDelta());
        group.addMember(definition);
        OV4::ExpandInfo info;
        // The group's own StartDelta values add nothing, so the reported id is the definition's id
        // plus this offset: 4 with offset 10 is reported as 14.
        info.svOffset = offset;
        OV4::MemberInfo names;
        group.expand(&structure, info, names, true);
        std::vector<std::string> log;
        // Takes the lines out and leaves structure.log empty for the next case. If expansion
        // throws, this is not reached and the partial log stays in the structure.
        log.swap(structure.log);
        return log;
    }

    SVRecordingStructure structure;
};

TEST_F(SVDefinitionExpandTest, ReportsTheSVAroundItsChildrenWithFullNames) {
    struct Case {
        char const* alias;
        unsigned short id;
        unsigned int offset;
        std::vector<std::string> log;
    };
    // The second row wraps around 16 bits: 2 + 65535 is 65537, reported as 1. It also shows that
    // an alias gets the group prefix, while the empty alias in the first row stays empty instead
    // of becoming "Chan_1_".
    const Case cases[] = {
        {"", 4, 10, {"begin 14 Chan_1_Gain ''", "child", "end 14 Chan_1_Gain ''"}},
        {"G", 2, 65535, {"begin 1 Chan_1_Gain 'Chan_1_G'", "child", "end 1 Chan_1_Gain 'Chan_1_G'"}},
    };
    for (auto const& c : cases) {
        auto* definition = new SVDefinition<unsigned short>(c.id, 1503, "Gain", c.alias, 0, 7, 0, 10, 0);
        definition->addMember(new SVChildMember(structure.log, false));
        EXPECT_EQ(expandInChannel(definition, c.offset), c.log) << c.alias;
    }
}

TEST_F(SVDefinitionExpandTest, FalseConditionOrFailingChildCutTheReportShort) {
    auto* hidden = new SVDefinition<unsigned short>(4, 1503, "Gain", "", 0, 7, 0, 10, 0);
    hidden->setCondition("0");
    hidden->addMember(new SVChildMember(structure.log, false));
    EXPECT_TRUE(expandInChannel(hidden).empty());

    auto* failing = new SVDefinition<unsigned short>(4, 1503, "Gain", "", 0, 7, 0, 10, 0);
    failing->setDebugInfo("line 11");
    auto* child = new SVChildMember(structure.log, true);
    child->setDebugInfo("line 12");
    failing->addMember(child);
    std::vector<std::string> log;
    EXPECT_EQ(messageOf([&] { log = expandInChannel(failing); }), "child failed\nline 12\nline 11");
    // Read from the structure, where the begin line stays after the failure. No end is reported
    // for an SV whose child threw.
    EXPECT_EQ(structure.log, (std::vector<std::string>{"begin 4 Chan_1_Gain ''"}));
}

TEST_F(SVDefinitionExpandTest, NamesMapBackToTheOwnIdAndScriptsSeeTheId) {
    SVDefinition<unsigned short> gain(4, 1503, "Gain", "", 0, 7, 0, 10, 0);
    OV4::MemberInfo info;
    // An id other than the definition's own is refused and must leave the naming state as it was,
    // which the empty member name confirms. With the matching id 4, both the name and the value
    // are filled in.
    EXPECT_FALSE(gain.calculateSvInfo(5, info));
    EXPECT_EQ(info.getGroupName(OV4::GROUP_MEMBER), "");
    EXPECT_TRUE(gain.calculateSvInfo(4, info));
    EXPECT_EQ(info.getGroupName(OV4::GROUP_MEMBER), "Gain");
    EXPECT_EQ(info.getGroupValue(OV4::GROUP_MEMBER), 4u);

    struct Case {
        char const* definitionName;
        char const* text;
        bool found;
    };
    // The definition's name may stand anywhere in the text, at the end as in "Out1Gain" or at the
    // start as in "GainA", but upper and lower case must match. An empty name matches any text,
    // even an empty one.
    const Case cases[] = {
        {"Gain", "Out1Gain", true}, {"Gain", "GainA", true}, {"Gain", "gain", false},
        {"", "anything", true},     {"", "", true},
    };
    for (auto const& c : cases) {
        SVDefinition<unsigned short> definition(4, 1503, c.definitionName, "", 0, 7, 0, 10, 0);
        // Starts at 0 so that a failed decode can be seen to leave the id alone, while a match
        // sets it to the definition's own id, 4.
        unsigned int id = 0;
        EXPECT_EQ(definition.decodeName(c.text, id), c.found) << c.definitionName << " " << c.text;
        EXPECT_EQ(id, c.found ? 4u : 0u) << c.definitionName << " " << c.text;
    }

    EXPECT_TRUE(gain.hasVariable("id"));
    EXPECT_FALSE(gain.hasVariable("Id"));
    EXPECT_EQ(gain.getVariable("id").getKivDataType(), OV4::KIV_UWORD);
    // The definition serves as the source of script variables, so "id * 2" resolves id to 4 and
    // yields 8.
    EXPECT_EQ(OV4::ScriptManager::getScriptManager()->evaluate("id * 2", &gain, -1), 8);
}

}  // namespace
