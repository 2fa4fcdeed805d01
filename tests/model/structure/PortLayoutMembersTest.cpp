// Port, layout and layout-element members: their descriptions and what their expansion reports to
// the structure (names by pattern, begin and end around the children, element indices).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/structure/MemberGroup.h"
#include "model/structure/wiring/FromDADefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/InputDefinition.h"
#include "model/structure/wiring/LayoutDADefinition.h"
#include "model/structure/wiring/LayoutDefinition.h"
#include "model/structure/wiring/OutputDefinition.h"
#include "model/structure/wiring/ToDADefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"
#include "tests/model/structure/RecordingStructure.h"

using OV4::DAParameterIndex;
using OV4::KivString;
using OV4::MemberGroup;
using OV4::StartDelta;
using OV4::StructureMember;
using structuretest::ChildMember;
using structuretest::RecordingStructure;
using structuretest::with;
using Lines = std::vector<std::string>;

namespace {

// Just the X index can be set by the caller. The other StartDelta arguments stay at their
// defaults, so a test passing StartDelta(4, 1) expects elements at (4, 0) with y unmoved.
MemberGroup* portGroup(OV4::GroupType type, KivString const& name, unsigned int count,
                       StartDelta indexX = StartDelta()) {
    return new MemberGroup(type, 0, name, count, StartDelta(), StartDelta(), indexX, StartDelta());
}

class PortLayoutMembersTest : public ::testing::Test {
protected:
    // Runs once for the suite, ahead of its tests, because they set conditions such as "0",
    // "false" and "1 > 2" that need the script host during expansion.
    static void SetUpTestSuite() { structuretest::startScripting(); }
};

TEST_F(PortLayoutMembersTest, ElementsDescribeThemselvesFromTheGivenNameAndIndex) {
    struct Case {
        // A factory instead of an instance: the table stays copyable, and each row builds a new
        // member that the loop's unique_ptr owns.
        std::function<StructureMember*()> make;
        KivString name;
        char const* text;
    };
    // The texts are compared exactly, including From DA's "[2,3]" without a space where To DA and
    // Via DA print "[2, 3]". The name comes from the argument, so the pattern "Eq*" never shows
    // up, and ports and layouts return the name alone.
    const Case cases[] = {
        {[] { return new OV4::FromDADefinition("Eq*", "Gain", 1); }, "EQ1", "From DA : EQ1(Gain[2,3])"},
        {[] { return new OV4::ToDADefinition("Eq*", "Gain", 1); }, "EQ1", "To DA : EQ1(Gain[2, 3])"},
        {[] { return new OV4::LayoutDADefinition("Eq*", "In", "Out", 1, 2); }, "EQ1",
         "Via DA : EQ1(In[2, 3]Out[2, 3])"},
        {[] { return new OV4::FromInputDefinition("In", 5); }, "In_1", "From input : In_1 Type : 5"},
        {[] { return new OV4::ToOutputDefinition("Out_*", 5); }, "Out", "To output : Out Type : 5"},
        {[] { return new OV4::InputDefinition("In", 5); }, "EQ1", "EQ1"},
        {[] { return new OV4::OutputDefinition("Out", 5); }, "EQ1", "EQ1"},
        {[] { return new OV4::LayoutDefinition(OV4::LAYOUT_AUTO); }, "EQ1", "EQ1"},
    };
    for (auto const& c : cases) {
        std::unique_ptr<StructureMember> member(c.make());
        EXPECT_EQ(member->toString(c.name, DAParameterIndex(2, 3)), c.text);
    }
}

TEST_F(PortLayoutMembersTest, PortsOpenUnderTheirPatternAroundTheirChildren) {
    struct Case {
        char const* kind;
        std::function<StructureMember*(KivString const&)> make;
    };
    const Case cases[] = {
        {"input", [](KivString const& pattern) { return new OV4::InputDefinition(pattern, 5); }},
        {"output", [](KivString const& pattern) { return new OV4::OutputDefinition(pattern, 5); }},
    };
    for (auto const& c : cases) {
        std::string kind = c.kind;
        RecordingStructure structure;
        // The prefix "band::" limits the port's name to the band level, giving "Band_1_In", while
        // the unprefixed children still log the full path, as in "Chan_1_Band_1_Gain".
        StructureMember* port = with(c.make("band::In"), {new ChildMember("Gain"), new ChildMember("Mute")});
        structure.addMember(with(portGroup(OV4::GROUP_CHANNEL, "Chan", 1),
                                 {with(portGroup(OV4::GROUP_BAND, "Band", 2), {port})}));
        // A band count of 2 expands the one port definition twice, so each instance has its own
        // begin, its two children and its end before the next instance starts.
        EXPECT_EQ(structure.run(),
                  (Lines{kind + " begin Band_1_In", "child Chan_1_Band_1_Gain", "child Chan_1_Band_1_Mute",
                         kind + " end Band_1_In", kind + " begin Band_2_In", "child Chan_1_Band_2_Gain",
                         "child Chan_1_Band_2_Mute", kind + " end Band_2_In"}))
            << kind;
        // ChildMember writes straight to the log and adds nothing to definitions, so the first
        // entry belongs to the port's own begin callback.
        EXPECT_EQ(structure.definitions.front(), port) << kind;

        // A false condition must stop the port before its begin callback. The child has no
        // condition of its own, so an empty log also shows that it was not reached.
        RecordingStructure excluded;
        StructureMember* off = with(c.make("In"), {new ChildMember("Gain")});
        off->setCondition("0");
        excluded.addMember(off);
        EXPECT_TRUE(excluded.run().empty()) << kind;

        // Debug info is appended as the exception leaves each level, innermost first: "boom" from
        // the child, then "gain line", then "port line".
        RecordingStructure failing;
        auto* bad = new ChildMember("Gain", true);
        bad->setDebugInfo("gain line");
        StructureMember* broken = with(c.make("In"), {bad, new ChildMember("Mute")});
        broken->setDebugInfo("port line");
        failing.addMember(broken);
        try {
            failing.run();
            // Reached when run() returns normally. Without it, an expansion that swallowed the
            // error would skip the catch block and pass.
            ADD_FAILURE() << kind << " expanded";
        } catch (OV4::OV4Exception const& e) {
            EXPECT_STREQ(e.what(), "boom\ngain line\nport line") << kind;
        }
        // run() threw and returned nothing, so the log is read from the structure itself. It keeps
        // the begin written before the failure.
        EXPECT_EQ(failing.log, Lines{kind + " begin In"}) << kind << ": no end, no further child";
    }
}

TEST_F(PortLayoutMembersTest, LayoutsCollectTheirElementsWithTheGroupsIndex) {
    // Builds new elements on each call, so that conditions set on one layout's elements cannot
    // carry over to another tree.
    auto elements = [] {
        return std::vector<StructureMember*>{
            new OV4::FromInputDefinition("In", 1), new OV4::LayoutDADefinition("EQ", "In", "Out", 0, 0),
            new OV4::ToDADefinition("Lim", "Gain", 0), new OV4::FromDADefinition("Lim", "Level", 0),
            new OV4::ToOutputDefinition("Out", 1)};
    };
    RecordingStructure inGroup;
    auto* layout = with(new OV4::LayoutDefinition(OV4::LAYOUT_AUTO), elements());
    // With a count of 1 the start value 4 alone counts: the elements' own index (0, 0) becomes (4,
    // 0). The step of 1 would matter from a second instance on.
    inGroup.addMember(with(portGroup(OV4::GROUP_BAND, "Band", 1, StartDelta(4, 1)), {layout}));
    EXPECT_EQ(inGroup.run(), (Lines{"layout begin", "from input Band_1_In", "via DA Band_1_EQ (4, 0)",
                                    "to DA Band_1_Lim (4, 0)", "from DA Band_1_Lim (4, 0)",
                                    "to output Band_1_Out", "layout end"}));
    EXPECT_EQ(inGroup.definitions.front(), layout);
    EXPECT_EQ(inGroup.definitions.back(), layout);

    RecordingStructure outside;
    // The same elements without a group lose the "Band_1_" prefix and keep their own index (0, 0).
    // The layout type differs from the first case, yet the sequence of callbacks is the same.
    outside.addMember(with(new OV4::LayoutDefinition(OV4::LAYOUT_SINGLE_PATH), elements()));
    EXPECT_EQ(outside.run(), (Lines{"layout begin", "from input In", "via DA EQ (0, 0)", "to DA Lim (0, 0)",
                                    "from DA Lim (0, 0)", "to output Out", "layout end"}));

    // A false condition leaves the layout out, elements and all; an element may leave itself out.
    RecordingStructure excluded;
    auto* off = with(new OV4::LayoutDefinition(OV4::LAYOUT_AUTO), elements());
    off->setCondition("false");
    excluded.addMember(off);
    // Both layouts share one root. The first adds no lines and this one adds its begin and end, so
    // exactly two lines confirm both rules at once.
    auto* partial = with(new OV4::LayoutDefinition(OV4::LAYOUT_AUTO), elements());
    for (StructureMember* element : partial->getChildren()) element->setCondition("1 > 2");
    excluded.addMember(partial);
    EXPECT_EQ(excluded.run(), (Lines{"layout begin", "layout end"}));

    RecordingStructure failing;
    // The failing child comes second, so the log shows how far expansion got: begin and the first
    // element stay recorded, and no end follows.
    auto* broken = with(new OV4::LayoutDefinition(OV4::LAYOUT_AUTO),
                        {new OV4::FromInputDefinition("In", 1), new ChildMember("X", true)});
    failing.addMember(broken);
    EXPECT_THROW(failing.run(), OV4::OV4Exception);
    EXPECT_EQ(failing.log, (Lines{"layout begin", "from input In"}));
}

}  // namespace
