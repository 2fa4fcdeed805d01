// Condition, child-object, enum and attribute-value members: what their expansion reports to the
// structure, how a condition member hides its children from expansion but not from the SV lookups,
// and attribute values reaching the SV being defined in a real object.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/addresses/InternalAddress.h"
#include "model/structure/KivObjectDefinition.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/members/AttributeValueDefinition.h"
#include "model/structure/members/EnumDefinition.h"
#include "model/structure/wiring/FromDADefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/IfDefinition.h"
#include "model/structure/wiring/InputDefinition.h"
#include "model/structure/wiring/LayoutDADefinition.h"
#include "model/structure/wiring/LayoutDefinition.h"
#include "model/structure/wiring/OutputDefinition.h"
#include "model/structure/wiring/ToDADefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"
#include "tests/model/structure/RecordingStructure.h"
#include "tests/model/sv/SVTestSupport.h"

using OV4::KivString;
using OV4::KivValue;
using OV4::MemberGroup;
using OV4::MemberInfo;
using OV4::StartDelta;
using OV4::StructureMember;
using structuretest::ChildMember;
using structuretest::RecordingStructure;
using structuretest::with;
using Lines = std::vector<std::string>;

namespace {

// Makes a channel group with id 0 in which only the SV offset can be set. The caller owns it until
// it is given to a structure or a parent.
MemberGroup* svGroup(KivString const& name, unsigned int count, StartDelta sv = StartDelta()) {
    return new MemberGroup(OV4::GROUP_CHANNEL, 0, name, count, sv, StartDelta(), StartDelta(), StartDelta());
}

class ObjectMembersTest : public ::testing::Test {
protected:
    // The conditions and expressions in these tests are scripts, so the script engine has to run
    // before the first test begins.
    static void SetUpTestSuite() { structuretest::startScripting(); }
};

/// Answers the SV lookups for SV id 1 and names holding "Gain", recording that it was asked.
class LookupMember : public StructureMember {
public:
    unsigned int getMemberType() const override { return 3; }
    // The question is recorded before it is answered, so a refusal leaves a trace too. That is how
    // the tests see which children were asked and in what order.
    bool calculateSvInfo(unsigned short svId, MemberInfo&) override {
        asked.push_back(svId);
        return svId == 1;
    }
    bool decodeName(KivString const& name, unsigned int& svId) override {
        // A name lookup has no id to record, so 0 marks it and keeps it apart from the ids 1 and 2
        // used by the tests.
        asked.push_back(0);
        if (name.find("Gain") == KivString::npos) return false;
        svId = 1;
        return true;
    }
    std::vector<unsigned short> asked;
};

TEST_F(ObjectMembersTest, ConditionMembersIncludeTheirChildrenOnlyWhileTheConditionHolds) {
    struct Case {
        char const* condition;
        Lines log;
    };
    // No condition counts as true, and so does one whose script fails: an error leaves the
    // children in, and only a proper false result takes them out.
    const Case cases[] = {
        {"", {"child A", "child B"}},
        {"0", {}},
        {"1 + 1 == 2", {"child A", "child B"}},
        {"error('x')", {"child A", "child B"}},
    };
    for (auto const& c : cases) {
        RecordingStructure structure;
        // The structure takes over the whole tree, so nothing has to be freed by hand. A new
        // structure for each case also means an empty log.
        structure.addMember(
            with(new OV4::IfDefinition(c.condition), {new ChildMember("A"), new ChildMember("B")}));
        EXPECT_EQ(structure.run(), c.log) << c.condition;
    }

    RecordingStructure failing;
    // The second argument makes this child throw on expansion with the text boom.
    auto* bad = new ChildMember("A", true);
    bad->setDebugInfo("a line");
    auto* condition = with(new OV4::IfDefinition, {bad, new ChildMember("B")});
    condition->setDebugInfo("if line");
    failing.addMember(condition);
    try {
        failing.run();
        ADD_FAILURE() << "expanded";
    } catch (OV4::OV4Exception const& e) {
        // Each level adds its debug info as the exception passes, the child first and the
        // condition member after it.
        EXPECT_STREQ(e.what(), "boom\na line\nif line");
    }
    EXPECT_TRUE(failing.log.empty()) << "B is not expanded";
}

TEST_F(ObjectMembersTest, ConditionMembersPassTheSvLookupsToTheirChildrenWhateverTheCondition) {
    OV4::IfDefinition hidden("0");
    auto* first = new LookupMember;
    auto* second = new LookupMember;
    hidden.addMember(first);
    hidden.addMember(second);
    RecordingStructure structure;
    MemberInfo levels;
    // Expanding first makes sure that the condition has really been evaluated as false before the
    // lookups below are tried.
    hidden.expand(&structure, OV4::ExpandInfo(), levels, true);

    MemberInfo info;
    // An id or a name must be found even while its member is hidden, so the lookups do not consult
    // the condition. The children are asked in the order in which they were added.
    EXPECT_TRUE(hidden.calculateSvInfo(1, info));
    EXPECT_EQ(first->asked, std::vector<unsigned short>{1});
    EXPECT_TRUE(second->asked.empty()) << "the first yes ends the search";
    // Neither child knows id 2, so the search goes on to the second one. Its record then holds
    // just the 2, since the lookup before stopped at the first.
    EXPECT_FALSE(hidden.calculateSvInfo(2, info));
    EXPECT_EQ(second->asked, std::vector<unsigned short>{2});

    unsigned int id = 0;
    EXPECT_TRUE(hidden.decodeName("Chan_1_Gain", id));
    EXPECT_EQ(id, 1u);
    EXPECT_FALSE(hidden.decodeName("Chan_1_Mute", id));
    // Without children there is nobody to say yes, so both lookups must end in false.
    OV4::IfDefinition empty;
    EXPECT_FALSE(empty.calculateSvInfo(1, info));
    EXPECT_FALSE(empty.decodeName("Gain", id));
}

TEST_F(ObjectMembersTest, ChildObjectsBeginAndEndAroundTheirContentUnderTheExpandedName) {
    RecordingStructure structure;
    auto* object = with(new OV4::KivObjectDefinition(1200, "Amp"), {new ChildMember("Gain")});
    // The object lies inside two channels, so it begins and ends once for each. Its name takes the
    // channel prefix, but the children do not take the object's: Gain becomes Chan_1_Gain, without
    // Amp.
    structure.addMember(with(svGroup("Chan", 2), {object}));
    EXPECT_EQ(structure.run(),
              (Lines{"object begin Chan_1_Amp", "child Chan_1_Gain", "object end Chan_1_Amp",
                     "object begin Chan_2_Amp", "child Chan_2_Gain", "object end Chan_2_Amp"}));
    // The structure is handed the definition itself and not a copy, so the pointers match.
    EXPECT_EQ(structure.definitions.front(), object);
    EXPECT_EQ(object->getClassID(), 1200);
    EXPECT_EQ(object->getName(), "Amp");

    // The naming state it was given keeps the object's name; its children work on a copy.
    MemberInfo given;
    RecordingStructure alone;
    OV4::KivObjectDefinition named(7, "Amp");
    named.addMember(new ChildMember("Gain"));
    // The name set by the object stays in the state passed in, where Gain would show if the child
    // had worked on the same state.
    named.expand(&alone, OV4::ExpandInfo(), given, true);
    KivString name;
    given.getFullName(name);
    EXPECT_EQ(name, "Amp");

    RecordingStructure excluded;
    auto* off = with(new OV4::KivObjectDefinition(7, "Amp"), {new ChildMember("Gain")});
    off->setCondition("false");
    excluded.addMember(off);
    EXPECT_TRUE(excluded.run().empty());

    RecordingStructure failing;
    failing.addMember(with(new OV4::KivObjectDefinition(7, "Amp"), {new ChildMember("Gain", true)}));
    EXPECT_THROW(failing.run(), OV4::OV4Exception);
    // The exception skips the end call, so a structure has to cope with an object that was begun
    // and never ended.
    EXPECT_EQ(failing.log, Lines{"object begin Amp"});
}

TEST_F(ObjectMembersTest, EnumMembersAddTheirTextOrWhatTheirExpressionGives) {
    struct Case {
        char const* what;
        // A raw pointer that is owned by nobody until the loop passes it to a structure.
        StructureMember* tree;
        Lines log;
    };
    // Made before the table because the condition has to be set on it first.
    auto* hidden = new OV4::EnumDefinition("Off", false);
    hidden->setCondition("0");
    // The flag tells text from expression: 1+1 stays as written with false and becomes 2 with
    // true. An expression that fails or gives nil still adds an entry with empty text, so the
    // positions of later entries do not move.
    const Case cases[] = {
        {"literal", new OV4::EnumDefinition("1+1", false), {"enum 1+1"}},
        {"expression in a group",
         with(svGroup("Chan", 2), {new OV4::EnumDefinition("'Ch' .. Chan", true)}),
         {"enum Ch1", "enum Ch2"}},
        {"number", new OV4::EnumDefinition("1+1", true), {"enum 2"}},
        {"failing expression", new OV4::EnumDefinition("error('x')", true), {"enum "}},
        {"neither text nor number", new OV4::EnumDefinition("nil", true), {"enum "}},
        {"false condition", hidden, {}},
    };
    for (auto const& c : cases) {
        RecordingStructure structure;
        structure.addMember(c.tree);
        EXPECT_EQ(structure.run(), c.log) << c.what;
    }
}

/// Logs the attribute values it is given as "number <name> <value>" or "text <name> <text>".
class AttributeRecorder : public RecordingStructure {
public:
    // Which overload is called shows how the value arrived. The first word of the log line keeps
    // the number 5 apart from the text 5.
    void onAttributeValue(double value, OV4::AttributeValueDefinition* definition) override {
        log.push_back("number " + definition->getName() + " " + KivValue(value).toString());
    }
    void onAttributeValue(KivString const& text, OV4::AttributeValueDefinition* definition) override {
        log.push_back("text " + definition->getName() + " " + text);
    }
};

TEST_F(ObjectMembersTest, AttributeValuesReportANumberOrAText) {
    struct Case {
        char const* expression;
        char const* line;
    };
    // The type of the result decides and not its look: '5' stays a text, while a comparison
    // becomes the number 1. An expression that gives nil or does not compile is reported as text
    // and does not throw.
    const Case cases[] = {
        {"Chan * 10", "number Max 10"}, {"'5'", "text Max 5"}, {"2 > 1", "number Max 1"}, {"''", "text Max "},
        {"nil", "text Max "},           {"1 +", "text Max "},
    };
    for (auto const& c : cases) {
        AttributeRecorder structure;
        structure.addMember(
            with(svGroup("Chan", 1), {new OV4::AttributeValueDefinition("Max", c.expression)}));
        auto log = structure.run();
        // Fatal on purpose, because log[0] is read next and must exist.
        ASSERT_EQ(log.size(), 1u) << c.expression;
        // A script error reports its message as the text; only its start is ours to pin.
        EXPECT_EQ(log[0].substr(0, std::string(c.line).size()), c.line) << c.expression;
    }
    AttributeRecorder excluded;
    auto* off = new OV4::AttributeValueDefinition("Max", "1");
    off->setCondition("0");
    excluded.addMember(off);
    EXPECT_TRUE(excluded.run().empty());
}

// --- Attribute values in a real object ---

using UWordDefinition = svtest::FakeDefinition<unsigned short>;

/// Stands in for the SV member: begins its SV (id + the SV offset, named by the naming state) around
/// its children, as the SV definitions will.
class SVMember : public StructureMember {
public:
    explicit SVMember(KivString name) : _name(std::move(name)) {}
    unsigned int getMemberType() const override { return 3; }
    void expand(OV4::KivObjectStructure* structure, OV4::ExpandInfo const& e, MemberInfo& info,
                bool reevaluate) override {
        if (!evaluateCondition(reevaluate)) return;
        // The name is set on the state passed in and not on a copy, so the begin and end calls and
        // the attribute values in between all work under the same SV name.
        info.setName(OV4::GROUP_MEMBER, _name);
        KivString name;
        info.getFullName(name);
        // Ids count from 1 inside an instance. With a start of 0 and a delta of 1, the first
        // channel gets id 1 and the second id 2.
        auto id = static_cast<unsigned short>(1 + e.svOffset);
        // The begin call must come before the children and the end call after them, since an
        // attribute value applies to whichever SV is open at that moment.
        structure->onSV(true, id, name, "", nullptr, info);
        MemberInfo levels(info);
        expandChildren(structure, e, levels);
        structure->onSV(false, id, name, "", nullptr, info);
    }

private:
    KivString _name;
};

/// Creates a UWord SV (0..1000) of the owner for each SV begun, unless told to skip it, and tracks
/// the SV being defined the way the object-building structure does.
class SVBuildingStructure : public RecordingStructure {
public:
    SVBuildingStructure(OV4::KivObject& owner, UWordDefinition& definition) : _definition(definition) {
        // The object is set directly, so the SVs and attribute values of the expansion go to the
        // test's owner.
        _owner = &owner;
    }
    void onSV(bool begin, unsigned short svId, KivString const& name, KivString const&,
              OV4::SVDefinitionBase*, MemberInfo&) override {
        // The state is updated even if no SV is created. With skipCreation set, an attribute value
        // thus finds an open SV id that the owner does not know.
        _insideSV = begin;
        _currentSvId = svId;
        if (begin && !skipCreation)
            getParentObject()->addSV(std::make_unique<OV4::SV<unsigned short>>(svId, _definition), name);
    }
    // Set by a test before the run to make the lookup of the open SV fail.
    bool skipCreation = false;

private:
    // Held by reference and handed to each SV created, so the definition has to stay alive as long
    // as the structure is in use.
    UWordDefinition& _definition;
};

class AttributeValueObjectTest : public ObjectMembersTest {
protected:
    // 0 and 1000 bound the values of the SV. The owner is linked in the constructor body, when
    // both fields already exist.
    AttributeValueObjectTest() : definition(0, 1000, 0) { definition.owner = &owner; }

    double attribute(unsigned short svId, char const* name) {
        // The SV must exist, as the result of the lookup is used unchecked. Call this only after a
        // run that created it.
        return owner.findSV(svId, OV4::Admin)->getAttributeAsKivValue(KivString(name)).toDouble();
    }

    svtest::RecordingOwner owner;
    UWordDefinition definition;
};

TEST_F(AttributeValueObjectTest, ValuesReachTheAttributesOfTheSvBeingDefined) {
    SVBuildingStructure structure(owner, definition);
    // Max is a number that depends on the channel, Min is a text that has to be converted, and
    // Bogus names no attribute and must be passed over without an error.
    auto* sv = with(new SVMember("Gain"), {new OV4::AttributeValueDefinition("Max", "Chan * 10"),
                                           new OV4::AttributeValueDefinition("Min", "'5'"),
                                           new OV4::AttributeValueDefinition("Bogus", "3")});
    structure.addMember(with(svGroup("Chan", 2, StartDelta(0, 1)), {sv}));
    // This value comes after the last SV has ended. If it were applied to the SV seen last, Max of
    // SV 2 would read 7 instead of 20.
    structure.addMember(new OV4::AttributeValueDefinition("Max", "7"));
    EXPECT_NO_THROW(structure.run());
    EXPECT_EQ(owner.findSV(KivString("Chan_1_Gain"), OV4::Admin, true), 1);
    EXPECT_EQ(owner.findSV(KivString("Chan_2_Gain"), OV4::Admin, true), 2);
    EXPECT_EQ(attribute(1, "Max"), 10);
    EXPECT_EQ(attribute(2, "Max"), 20);
    EXPECT_EQ(attribute(1, "Min"), 5);
    EXPECT_EQ(attribute(2, "Min"), 5);
    // The script gives a double, but the attribute has to be stored in the type of the SV, here an
    // unsigned word.
    EXPECT_EQ(owner.findSV(1, OV4::Admin)->getAttributeAsKivValue(KivString("Max")).getKivDataType(),
              OV4::KIV_UWORD);
}

TEST_F(AttributeValueObjectTest, AMissingSvIsSkipped) {
    SVBuildingStructure structure(owner, definition);
    // The attribute value arrives while SV 1 is open but absent. It must be dropped quietly, and
    // it must not bring the SV into being, as the last check shows.
    structure.skipCreation = true;
    structure.addMember(with(new SVMember("Gain"), {new OV4::AttributeValueDefinition("Max", "10")}));
    EXPECT_NO_THROW(structure.run());
    EXPECT_FALSE(owner.hasSV(1, OV4::Admin));
}

TEST_F(ObjectMembersTest, MembersOfTheseKindsOfferNoVariables) {
    std::vector<std::unique_ptr<StructureMember>> members;
    members.emplace_back(new OV4::IfDefinition("1"));
    members.emplace_back(new OV4::KivObjectDefinition(7, "Amp"));
    members.emplace_back(new OV4::EnumDefinition("x", false));
    members.emplace_back(new OV4::AttributeValueDefinition("Max", "1"));
    members.emplace_back(new OV4::InputDefinition("In", 1));
    members.emplace_back(new OV4::OutputDefinition("Out", 1));
    members.emplace_back(new OV4::LayoutDefinition(OV4::LAYOUT_AUTO));
    members.emplace_back(new OV4::FromInputDefinition("In", 1));
    members.emplace_back(new OV4::ToOutputDefinition("Out", 1));
    members.emplace_back(new OV4::LayoutDADefinition("EQ", "In", "Out", 0, 0));
    members.emplace_back(new OV4::ToDADefinition("EQ", "Gain", 0));
    members.emplace_back(new OV4::FromDADefinition("EQ", "Gain", 0));
    for (auto const& member : members) {
        // The list includes the members' own names and texts (Amp, In, Max, x) and the empty name,
        // since it is easy to take a member's name for a variable it offers.
        for (char const* name : {"id", "Amp", "In", "Max", "x", ""}) {
            EXPECT_FALSE(member->hasVariable(name)) << member->getMemberType() << " " << name;
            // Asking for an unknown variable does not throw. It returns a text, so a caller that
            // needs to know must ask hasVariable first.
            KivValue value = member->getVariable(name);
            // Fatal, because the next line reads the value as a string and needs that type.
            ASSERT_EQ(value.getKivDataType(), OV4::KIV_STRING) << member->getMemberType();
            EXPECT_EQ(value.get<KivString>(), "Variable Not Found!") << member->getMemberType();
        }
    }
}

// --- The expansion budget ---

TEST_F(ObjectMembersTest, ContainersBoundTheirExpansionWhenOutermostAndInsideGroups) {
    // The limit is shared by the whole process, so it is saved here and put back at the end.
    unsigned long long limit = OV4::StructureBudget::getLimit();
    OV4::StructureBudget::setLimit(1000);
    struct Case {
        char const* what;
        // A function and not an object, because each case needs two fresh containers: one as the
        // outermost member and one inside a group.
        std::function<StructureMember*()> make;
    };
    const Case cases[] = {
        {"condition", [] { return new OV4::IfDefinition; }},
        {"object", [] { return new OV4::KivObjectDefinition(7, "Amp"); }},
        {"input", [] { return new OV4::InputDefinition("In", 1); }},
        {"output", [] { return new OV4::OutputDefinition("Out", 1); }},
        {"layout", [] { return new OV4::LayoutDefinition(OV4::LAYOUT_AUTO); }},
    };
    for (auto const& c : cases) {
        // Outermost: the container opens the budget its members take from.
        std::unique_ptr<StructureMember> wide(c.make());
        // A thousand children plus the container that holds them go past the limit of 1000. The
        // container has no debug info, so the message ends with the line of the enum at which the
        // budget ran out.
        for (int i = 0; i < 1000; ++i) {
            auto* item = new OV4::EnumDefinition("x", false);
            item->setDebugInfo("enum line");
            wide->addMember(item);
        }
        RecordingStructure structure;
        MemberInfo info;
        try {
            wide->expand(&structure, OV4::ExpandInfo(), info, true);
            ADD_FAILURE() << c.what << " expanded";
        } catch (OV4::OV4Exception const& e) {
            EXPECT_STREQ(e.what(), "Expansion limit exceeded\nenum line") << c.what;
        }

        // Inside a group of four billion instances: the group's budget ends it.
        RecordingStructure huge;
        StructureMember* inner = c.make();
        inner->setDebugInfo("inner line");
        MemberGroup* chan = with(svGroup("Chan", 4000000000u), {inner});
        // Both lines are expected, which shows that the budget runs out in the inner container and
        // that the group passes the failure on. The container is empty, so only its repetition
        // uses the budget up.
        chan->setDebugInfo("group line");
        huge.addMember(chan);
        try {
            huge.run();
            ADD_FAILURE() << c.what << " expanded";
        } catch (OV4::OV4Exception const& e) {
            EXPECT_STREQ(e.what(), "Expansion limit exceeded\ninner line\ngroup line") << c.what;
        }
    }
    OV4::StructureBudget::setLimit(limit);
}

}  // namespace
