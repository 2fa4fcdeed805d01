// What every definition member shares: its stream form, the framing's refusals, numbering of
// definitions and the condition evaluated in the member's context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/StructureMember.h"
#include "model/structure/members/DefinitionBase.h"
#include "tests/model/structure/StructureTestSupport.h"

using OV4::KivString;
using OV4::KivValue;
using structuretest::bytesOf;
using structuretest::fill;
using structuretest::VersionedStream;

namespace {

/// A plain member of a given type code that may offer one variable to expressions.
class PlainMember : public OV4::StructureMember {
public:
    explicit PlainMember(unsigned int type = 2) : _type(type) {}
    unsigned int getMemberType() const override { return _type; }
    // An empty _variable means nothing is offered, so even a query for the empty name is answered
    // with false.
    bool hasVariable(KivString const& name) override { return !_variable.empty() && name == _variable; }
    // The name is ignored: the value belongs to the one name hasVariable accepts, which has to be
    // asked first.
    KivValue getVariable(KivString const&) override { return KivValue(_value); }
    void offer(KivString const& name, double value) {
        _variable = name;
        _value = value;
    }

private:
    unsigned int _type;
    KivString _variable;
    double _value = 0;
};

class Definition : public OV4::DefinitionBase {
public:
    unsigned int getMemberType() const override { return 4; }
};

TEST(StructureMemberTest, CommonPartWritesEveryFieldAndReadsDebugInfoFromVersionThree) {
    PlainMember member;
    member.addProperty("k", KivValue(static_cast<unsigned char>(7)));
    member.setCondition("c");
    member.setDebugInfo("d");
    VersionedStream out(9);
    member.serialize(out);
    // One property (String "k", UByte 7), condition "c", debug info "d", no children.
    const std::string expected = "00000001 00000001 6b 01 07 00000001 63 00000001 64 00000000";
    EXPECT_EQ(out.getBytes(), bytesOf(expected));

    struct Case {
        unsigned int version;
        std::string hex;
        char const* debugInfo;
    };
    // The version 2 bytes go from the condition straight to the child count. If debug info were
    // read there, the zero count would be taken for its length and the stream would run out before
    // the children.
    const Case cases[] = {
        {9, expected, "d"},
        {3, expected, "d"},
        {2, "00000001 00000001 6b 01 07 00000001 63 00000000", ""},
    };
    for (auto const& c : cases) {
        VersionedStream in(c.version);
        fill(in, c.hex);
        PlainMember read;
        // Sets a known start, so the version 2 row does not depend on what the constructor puts
        // there.
        read.setDebugInfo("");
        read.deserialize(in);
        EXPECT_EQ(read.getDebugInfo(), c.debugInfo) << c.version;
        EXPECT_EQ(read.getCondition(), "c") << c.version;
        EXPECT_EQ(read.getProperty("k", KivValue(0)).toDouble(), 7) << c.version;
        EXPECT_EQ(read.getProperty("absent", KivValue(5)).toDouble(), 5) << c.version;
    }
}

TEST(StructureMemberTest, UnknownMemberCodesAndCutStreamsFailWithoutLeaks) {
    // Three whole codes that name no member, 0x15 being 21, and one code cut to three of its four
    // bytes.
    for (std::string hex : {"00000000", "00000015", "ffffffff", "000000"}) {
        VersionedStream in(9);
        fill(in, hex);
        try {
            // If a member is returned by mistake, it is freed before the failure is reported.
            delete OV4::StructureMember::deserializeMember(in);
            ADD_FAILURE() << hex << " was read";
        } catch (OV4::KivStreamReadException const& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Stream read error", 0), 0u) << hex;
        }
    }
    // A body whose child cannot be read fails and keeps nothing.
    VersionedStream in(9);
    // No properties, an empty condition and empty debug info, then two children announced, the
    // first with the unknown code 0x15.
    fill(in, "00000000 00000000 00000000 00000002 00000015");
    PlainMember member;
    EXPECT_THROW(member.deserialize(in), OV4::KivStreamReadException);
}

TEST(StructureMemberTest, DefinitionsAreNumberedInPreOrderAcrossPlainMembers) {
    PlainMember root;
    auto* first = new Definition;
    auto* group = new PlainMember(1);
    auto* second = new Definition;
    auto* third = new Definition;
    root.addMember(first);
    root.addMember(group);
    group->addMember(second);
    second->addMember(third);
    // The counter is passed by reference and holds the next free number. The walk gives first 1,
    // skips group, gives second 2 and then its child third 3, so 4 is left.
    unsigned int counter = 1;
    root.initializeDefinitions(nullptr, counter);
    EXPECT_EQ(counter, 4u);
    EXPECT_EQ(first->getUniqueId(), 1u);
    EXPECT_EQ(second->getUniqueId(), 2u);
    EXPECT_EQ(third->getUniqueId(), 3u);
    EXPECT_EQ(root.getDefinition(3), third);
    EXPECT_EQ(root.getDefinition(2), second);
    EXPECT_EQ(root.getDefinition(9), nullptr);
    EXPECT_EQ(third->getParent(), second);
    EXPECT_EQ(group->getParentContext(), &root);
}

TEST(StructureMemberTest, ConditionDecidesInTheMembersContextAndFailuresTakePart) {
    // The capture swallows whatever startup prints; the matching GetCapturedStdout call is needed
    // to restore stdout.
    testing::internal::CaptureStdout();
    OV4::ScriptManager::getScriptManager()->startup();
    testing::internal::GetCapturedStdout();
    PlainMember outer;
    // Only the outer member offers x, so the conditions on x below have to be resolved through the
    // parent.
    outer.offer("x", 2);
    auto* member = new PlainMember;
    outer.addMember(member);
    EXPECT_TRUE(member->evaluateCondition(false)) << "never evaluated";
    struct Case {
        char const* condition;
        bool result;
    };
    // With x at 2, x > 1 holds and x > 2 does not. The unfinished 1 <, the division 0/0 and the
    // plain text all count as true.
    const Case cases[] = {
        {"", true},    {"0", false},    {"true", true},   {"false", false}, {"1 <", true},
        {"0/0", true}, {"x > 1", true}, {"x > 2", false}, {"'text'", true},
    };
    for (auto const& c : cases) {
        member->setCondition(c.condition);
        EXPECT_EQ(member->evaluateCondition(true), c.result) << c.condition;
        // The new condition would be true, yet passing false must return the result of the last
        // evaluation. The rows that expect false show that setCondition does not reset it.
        member->setCondition("1");
        EXPECT_EQ(member->evaluateCondition(false), c.result) << c.condition << " kept";
    }
}

}  // namespace
