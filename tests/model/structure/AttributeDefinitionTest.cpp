// Attribute definitions: their framed stream form, the attributes they make, their numbering and
// their part in expansion.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "model/TypedObjectCreators.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/members/AttributeDefinition.h"
#include "model/structure/members/SVDefinition.h"
#include "model/sv/Attribute.h"
#include "tests/model/structure/RecordingStructure.h"
#include "tests/model/structure/StructureTestSupport.h"
#include "tests/support/ExceptionText.h"

using OV4::AttributeDefinition;
using OV4::KivString;
using OV4::KivValue;
using structuretest::bytesOf;
using structuretest::fill;
using structuretest::hexOf;
using structuretest::VersionedStream;

namespace {

// Float32, id 3, "Level", min 0, max 10, default 2.5.
const std::string kLevelFixture =
    "00000011 06 00000000 00000000 00000000 00000000 00000000 0003 00000005 4c6576656c"
    " 00000000 41200000 40200000";

/// Logs each onAttribute call as "begin|end <id> <name>".
class AttributeRecordingStructure : public structuretest::StubStructure {
public:
    // The definition argument is ignored, so the expected lines depend only on call order, id and
    // name.
    void onAttribute(bool begin, unsigned short id, KivString const& name,
                     OV4::AttributeDefinitionBase*) override {
        log.push_back(std::string(begin ? "begin " : "end ") + std::to_string(id) + " " + name);
    }
    // AttributeChildMember writes to this same vector through a reference, which puts its "child"
    // line between the begin and end lines in true call order.
    std::vector<std::string> log;
};

/// A child that logs its expansion.
class AttributeChildMember : public OV4::StructureMember {
public:
    // Keeps only a reference, so the log has to outlive this member.
    explicit AttributeChildMember(std::vector<std::string>& log) : _log(log) {}
    unsigned int getMemberType() const override { return 16; }
    void expand(OV4::KivObjectStructure*, OV4::ExpandInfo const&, OV4::MemberInfo&, bool) override {
        _log.push_back("child");
    }

private:
    std::vector<std::string>& _log;
};

// Two checks: a fixed byte string for one Float32 definition pins the stream layout, then one
// definition of each value type is written, read and written again, and the two byte strings must
// agree.
TEST(AttributeDefinitionTest, FixtureReadsAndWritesBackForEveryValueType) {
    OV4::registerTypedObjectCreators();
    // 4 bytes of member type, 1 of value type, 20 zero bytes, 2 of id, 4 of name length, 5 of name
    // and three 4-byte floats make 48. A miscounted fixture shows up here rather than as a
    // confusing read result below.
    EXPECT_EQ(bytesOf(kLevelFixture).size(), 48u);
    VersionedStream in(9);
    fill(in, kLevelFixture);
    std::unique_ptr<OV4::StructureMember> member(OV4::StructureMember::deserializeMember(in));
    auto* level = dynamic_cast<AttributeDefinition<float>*>(member.get());
    ASSERT_NE(level, nullptr);
    // 17 is the fixture's first word, 0x11; the byte after it, 06, selects Float32.
    EXPECT_EQ(level->getMemberType(), 17u);
    EXPECT_EQ(level->getKivDataType(), OV4::KIV_FLOAT32);
    EXPECT_EQ(level->getId(), 3);
    EXPECT_EQ(level->getName(), "Level");
    EXPECT_EQ(level->getMin(), 0.0f);
    // The limits and the default are IEEE 754 floats in the stream: 41200000 is 10.0 and 40200000
    // is 2.5.
    EXPECT_EQ(level->getMax(), 10.0f);
    EXPECT_EQ(level->getDefault(), 2.5f);
    VersionedStream out(9);
    OV4::StructureMember::serializeMember(out, *level);
    EXPECT_EQ(hexOf(out.getBytes()), hexOf(bytesOf(kLevelFixture)));

    std::vector<std::unique_ptr<OV4::AttributeDefinitionBase>> all;
    all.emplace_back(new AttributeDefinition<signed char>(1, "A", -1, 1, 0));
    // The default 3 lies above the maximum 2, and neither construction nor reading refuses it.
    all.emplace_back(new AttributeDefinition<unsigned char>(2, "B", 1, 2, 3));
    all.emplace_back(new AttributeDefinition<short>(3, "C", -4, 4, 2));
    all.emplace_back(new AttributeDefinition<unsigned short>(4, "D", 0, 9, 8));
    all.emplace_back(new AttributeDefinition<int>(5, "E", -70000, 70000, 5));
    // The maximum exceeds 2147483647, so it does not fit a signed 32-bit value.
    all.emplace_back(new AttributeDefinition<unsigned int>(6, "F", 0, 4000000000u, 7));
    all.emplace_back(new AttributeDefinition<double>(7, "G", -1e300, 1e300, 0.125));
    all.emplace_back(new AttributeDefinition<OV4::KivBlock>(8, "H", OV4::KivBlock(), OV4::KivBlock(),
                                                            OV4::KivBlock::fromString("ab")));
    all.emplace_back(new AttributeDefinition<KivString>(9, "I", "", "", "text"));
    all.emplace_back(new AttributeDefinition<long long>(10, "J", -(1LL << 40), 1LL << 40, 9));
    // The maximum has all 64 bits set and the default only the top one, values that a signed
    // 64-bit type cannot hold as positive numbers.
    all.emplace_back(new AttributeDefinition<unsigned long long>(11, "K", 0, ~0ULL, 1ULL << 63));
    all.emplace_back(new AttributeDefinition<OV4::KivBigBlock>(12, "L", OV4::KivBigBlock(),
                                                               OV4::KivBigBlock(), OV4::KivBigBlock()));
    all.emplace_back(new AttributeDefinition<OV4::KivUnits>(13, "M", OV4::KivUnits{-1}, OV4::KivUnits{1},
                                                            OV4::KivUnits{0.5}));
    all.emplace_back(new AttributeDefinition<OV4::KivPercent>(14, "N", OV4::KivPercent{0},
                                                              OV4::KivPercent{100}, OV4::KivPercent{50}));
    all.emplace_back(new AttributeDefinition<OV4::KivError>(15, "O", OV4::KivError{1}, OV4::KivError{9},
                                                            OV4::KivError{4}));
    // Only the first definition gets a property and a nested member, so the loop also covers a
    // body where these two lists are not empty.
    all[0]->addProperty("unit", KivValue(KivString("dB")));
    all[0]->addMember(new AttributeDefinition<float>(16, "Child", 0, 1, 0.5f));
    // Comparing the second writing with the first covers the stored fields of each type without
    // needing getters per type. The definition's name is added to each message to tell which type
    // failed.
    for (auto const& definition : all) {
        VersionedStream first(9);
        OV4::StructureMember::serializeMember(first, *definition);
        std::unique_ptr<OV4::StructureMember> read(OV4::StructureMember::deserializeMember(first));
        auto* typed = dynamic_cast<OV4::AttributeDefinitionBase*>(read.get());
        ASSERT_NE(typed, nullptr) << definition->getName();
        EXPECT_EQ(typed->getKivDataType(), definition->getKivDataType()) << definition->getName();
        VersionedStream again(9);
        OV4::StructureMember::serializeMember(again, *read);
        EXPECT_EQ(hexOf(again.getBytes()), hexOf(first.getBytes())) << definition->getName();
    }
}

TEST(AttributeDefinitionTest, AttributesTakeTheGivenIdAndNameAndTheDefinitionsRangeAndProperties) {
    // The default 2.5 lies above the maximum 1 on purpose; the checks below use it to tell when
    // clamping happens.
    AttributeDefinition<float> level(3, "Level", 0, 1, 2.5f);
    level.addProperty("unit", KivValue(KivString("dB")));
    // The id and name passed here replace the definition's own 3 and "Level"; range, default and
    // properties come from the definition.
    std::unique_ptr<OV4::AttributeBase> made = level.createAttribute(7, "Gain");
    auto& attribute = dynamic_cast<OV4::Attribute<float>&>(*made);
    EXPECT_EQ(attribute.getId(), 7);
    EXPECT_EQ(attribute.getName(), "Gain");
    EXPECT_EQ(attribute.getValue(), 2.5f) << "the default is not clamped until the first set";
    EXPECT_EQ(attribute.getMaxAsKivValue().toDouble(), 1.0);
    // The attribute points back at its definition, so the definition must live longer. Here it
    // does, because it is declared first and so destroyed last.
    EXPECT_EQ(attribute.getDefinition(), &level);
    // The property was added to the definition alone, so the attribute has to find it there.
    EXPECT_EQ(attribute.getProperty("unit", KivValue()).toString(), "dB");
    std::map<KivString, KivValue> properties;
    attribute.getProperties(properties);
    EXPECT_EQ(properties.size(), 1u);
    // Setting the same 2.5 again goes through the range check and is cut to the maximum, 1.
    attribute.setValue(2.5f);
    EXPECT_EQ(attribute.getValue(), 1.0f);
}

// Numbering is depth first with the parent ahead: from a counter of 4 the attribute takes 4, its
// child takes 5, and the counter is left at 6 for whatever is numbered next.
TEST(AttributeDefinitionTest, TakesItsNumberBeforeItsChildren) {
    AttributeDefinition<float> level(3, "Level", 0, 10, 2.5f);
    auto* inner = new OV4::SVDefinition<float>(1, 9999, "Inner", "", 0, 7, 0, 1, 0);
    level.addMember(inner);
    unsigned int counter = 4;
    level.initializeDefinitions(nullptr, counter);
    EXPECT_EQ(level.getUniqueId(), 4u);
    EXPECT_EQ(inner->getUniqueId(), 5u);
    EXPECT_EQ(level.getDefinition(4), &level);
    // The lookup by unique id also descends into the children, so asking the attribute for 5 gives
    // the inner SV definition.
    EXPECT_EQ(level.getDefinition(5), inner);
    EXPECT_EQ(counter, 6u);
}

TEST(AttributeDefinitionTest, ExpansionReportsTheAttributeAroundItsChildren) {
    // The conditions of the cases below are script expressions, so the engine has to be running
    // before the first expansion.
    structuretest::startScripting();
    struct Case {
        unsigned short id;
        unsigned int offset;
        char const* condition;
        std::vector<std::string> log;
    };
    // The id reported is the definition's id plus the offset, kept to 16 bits: 5 + 100 gives 105,
    // and 2 + 65535 = 65537 wraps to 1. An empty condition counts as true, while "0" leaves out
    // the attribute together with its children.
    const Case cases[] = {
        {5, 100, "", {"begin 105 Chan_1_Level", "child", "end 105 Chan_1_Level"}},
        {2, 65535, "1", {"begin 1 Chan_1_Level", "child", "end 1 Chan_1_Level"}},
        {5, 0, "0", {}},
    };
    for (auto const& c : cases) {
        AttributeRecordingStructure structure;
        AttributeDefinition<float> level(c.id, "Level", 0, 10, 2.5f);
        level.setCondition(c.condition);
        level.addMember(new AttributeChildMember(structure.log));
        // The state describes group "Chan" at value 1 with "_" for both separators, so the member
        // named "Level" gets the full name Chan_1_Level.
        OV4::MemberInfo names;
        names.setName(OV4::GROUP_CHANNEL, "Chan");
        names.setSpaceString(OV4::GROUP_CHANNEL, "_");
        names.setDelimiterString(OV4::GROUP_CHANNEL, "_");
        names.setValue(OV4::GROUP_CHANNEL, 0, 1);
        OV4::ExpandInfo info;
        // Attributes share the SV offset; the other offsets keep their defaults.
        info.svOffset = c.offset;
        level.expand(&structure, info, names, true);
        EXPECT_EQ(structure.log, c.log) << c.id << " + " << c.offset;
    }
}

}  // namespace
