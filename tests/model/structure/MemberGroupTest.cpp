// Member groups: their stream form, nesting bound, expansion with offsets and naming, the group
// variable, and the backward mappings from SV ids and names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "model/scripting/ScriptManager.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"
#include "tests/model/structure/RecordingStructure.h"
#include "tests/model/structure/StructureTestSupport.h"

using OV4::ExpandInfo;
using OV4::KivString;
using OV4::KivValue;
using OV4::MemberGroup;
using OV4::MemberInfo;
using OV4::StartDelta;
using structuretest::fill;
using structuretest::hexOf;
using structuretest::VersionedStream;

namespace {

/// A member that records, for each expansion, its full name, SV offset and the groups' variable.
class RecordingMember : public OV4::StructureMember {
public:
    // The log is held by reference, so it must outlive the member; the fixture's log does. An
    // empty pattern means the default naming, and any other pattern is handed to getFullName.
    RecordingMember(KivString name, std::vector<std::string>& log, KivString pattern = "")
        : _name(std::move(name)), _pattern(std::move(pattern)), _log(log) {}
    unsigned int getMemberType() const override { return 3; }
    // Nothing is recorded when the condition fails, so the sizes of offsets and variables tell a
    // test how many instances were really expanded.
    void expand(OV4::KivObjectStructure*, ExpandInfo const& e, MemberInfo& info, bool reevaluate) override {
        if (!evaluateCondition(reevaluate)) return;
        // The member's name goes into a copy, so the caller's naming state stays as the groups
        // left it and the name cannot leak to a sibling or to the next instance.
        MemberInfo own(info);
        own.setName(OV4::GROUP_MEMBER, _name);
        KivString full;
        if (_pattern.empty())
            own.getFullName(full);
        else
            own.getFullName(full, _pattern);
        _log.push_back(full);
        offsets.push_back(e.svOffset);
        // The script name Chan is looked up from this member outwards, so a group of that name
        // around it supplies the value. With a start number of 1, the first instance records 1,
        // not 0.
        variables.push_back(OV4::ScriptManager::getScriptManager()->evaluate("Chan", this, -1));
    }
    // Only id 1 is answered with yes. A group therefore has to take its own offset off the id
    // before it asks, and askedWith shows what was left after that.
    bool calculateSvInfo(unsigned short svId, MemberInfo&) override {
        askedWith.push_back(svId);
        return svId == 1;
    }
    // The id written here is relative to one instance. The enclosing group must add the offset of
    // the instance it read from the name, as in 30 + 1 = 31 for the second instance of a group
    // that starts at 10 with a delta of 20.
    bool decodeName(KivString const& name, unsigned int& svId) override {
        if (name.find("Gain") == KivString::npos) return false;
        svId = 1;
        return true;
    }

    std::vector<unsigned int> offsets;
    std::vector<double> variables;
    std::vector<unsigned short> askedWith;

private:
    KivString _name;
    KivString _pattern;
    std::vector<std::string>& _log;
};

// Builds a group with id 0 in which only the SV start and delta can differ from the defaults. The
// caller owns the result until it is added to a parent or put into a smart pointer.
MemberGroup* typedGroup(OV4::GroupType type, KivString const& name, unsigned int count,
                        StartDelta sv = StartDelta()) {
    return new MemberGroup(type, 0, name, count, sv, StartDelta(), StartDelta(), StartDelta());
}

class MemberGroupTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Conditions, count expressions and the Chan
    // lookup in RecordingMember go through the script manager, so it has to be started by then.
    static void SetUpTestSuite() { structuretest::startScripting(); }

    /// Expands the group at the root (it takes ownership of the member) and returns the names.
    std::vector<std::string> expand(MemberGroup& root) {
        // Each call begins with a fresh naming state and zero offsets, but the log is not cleared.
        // A test that expands more than once gets the names of all the runs together unless it
        // empties the log itself.
        MemberInfo info;
        root.expand(nullptr, ExpandInfo(), info, true);
        return log;
    }

    // The recording members write here through a reference. As a fixture field it outlives the
    // groups and members that a test body creates.
    std::vector<std::string> log;
};

// --- Stream form ---

const std::string kDefaultGroup =
    "00000001"
    "00000000"
    "00000000"
    "00000000"
    "00000000"  // type, properties, condition, debug, children
    "00000000"
    "00000000"
    "00000004"
    "4368616e"  // group type, id, "Chan"
    "00000000"
    "00000001"
    "00000000"
    "00000001"
    "00000000"
    "00000001"
    "00000000"
    "00000001"
    "00000000"
    "00000000"
    "00000000"
    "00"  // count, count expression, enums, has enums
    "00000001"
    "00000001"
    "5f"
    "00000001"
    "5f";  // start, space, delimiter

// The 95 bytes are 20 for the type code and common part, 16 for group type, id and name, 45 up to
// the enum flag, and 14 for the start number and the two one-character strings.
TEST_F(MemberGroupTest, DefaultGroupHasItsFixedBytesAndOlderVersionsLeaveFieldsOut) {
    VersionedStream out(9);
    MemberGroup defaults;
    OV4::StructureMember::serializeMember(out, defaults);
    EXPECT_EQ(out.getSize(), 95u);
    EXPECT_EQ(hexOf(out.getBytes()), kDefaultGroup);

    struct Case {
        unsigned int version;
        std::string hex;
    };
    // Eight hex digits make one 32-bit word. The words run type, properties, condition, debug,
    // children, so cutting digits 24 to 31 removes just the empty debug text and leaves 91 bytes.
    std::string withoutDebug = kDefaultGroup.substr(0, 8 * 3) + kDefaultGroup.substr(8 * 4);
    // Version 1 also lacks the space and delimiter strings. Each is a length word and one
    // character, so the two take 10 bytes or 20 digits, and 91 - 10 = 81 bytes remain, with the
    // start number still at the end.
    const Case cases[] = {
        {1, withoutDebug.substr(0, withoutDebug.size() - 20)},
        {2, withoutDebug},
    };
    EXPECT_EQ(cases[0].hex.size(), 81u * 2);
    // Older bytes are read and then written as version 9. Getting the full default form back
    // proves that the fields missing from the old stream keep their default values instead of
    // being left empty.
    for (auto const& c : cases) {
        VersionedStream in(c.version);
        fill(in, c.hex);
        std::unique_ptr<OV4::StructureMember> read(OV4::StructureMember::deserializeMember(in));
        VersionedStream again(9);
        OV4::StructureMember::serializeMember(again, *read);
        EXPECT_EQ(hexOf(again.getBytes()), kDefaultGroup) << c.version;
    }
}

// Nearly all fields get a value that differs from the default, and the deltas all differ from each
// other, so a field that is dropped or swapped on either side changes the bytes compared at the
// end.
TEST_F(MemberGroupTest, GroupsRoundTripWithPropertiesAndFramedChildren) {
    auto outer = std::make_unique<MemberGroup>(OV4::GROUP_BAND, 7, "Band", "2 * 2", StartDelta(3, 4),
                                               StartDelta(5, 6), StartDelta(7, 8), StartDelta(9, 10));
    outer->addProperty("gain", KivValue(-3.5));
    outer->addProperty("label", KivValue(KivString("L")));
    outer->setCondition("x > 1");
    outer->setDebugInfo("line 4");
    outer->setEnums("A,B");
    outer->setStartNumber(0);
    outer->setSpaceString("");
    outer->setDelimiterString(".");
    // The child is written as part of the outer group's common data, before the group's own
    // fields. Reading must leave the stream exactly at the end of the child, or the fields after
    // it come out wrong.
    outer->addMember(new MemberGroup);
    VersionedStream out(9);
    OV4::StructureMember::serializeMember(out, *outer);
    std::unique_ptr<OV4::StructureMember> read(OV4::StructureMember::deserializeMember(out));
    ASSERT_EQ(read->getChildren().size(), 1u);
    EXPECT_EQ(read->getChildren()[0]->getParent(), read.get());
    // The id 7 was set on the outer group only. The child can answer yes only if the reader
    // restored both that id and the child's link to its parent.
    EXPECT_TRUE(read->getChildren()[0]->isMemberOfGroup(7));
    VersionedStream again(9);
    OV4::StructureMember::serializeMember(again, *read);
    EXPECT_EQ(again.getBytes(), out.getBytes());
}

TEST_F(MemberGroupTest, NestingIsReadToAHundredLevelsBelowTheOutermost) {
    // The two values sit on either side of the bound: 100 groups inside the outermost one are
    // still read, and one more makes the read fail.
    for (unsigned int nested : {100u, 101u}) {
        auto outer = std::make_unique<MemberGroup>();
        MemberGroup* inner = outer.get();
        for (unsigned int i = 0; i < nested; ++i) {
            auto* child = new MemberGroup;
            // addMember hands the child to its parent, so the outermost pointer owns the whole
            // chain and inner merely marks where the next level goes.
            inner->addMember(child);
            inner = child;
        }
        VersionedStream out(9);
        OV4::StructureMember::serializeMember(out, *outer);
        if (nested == 100) {
            delete OV4::StructureMember::deserializeMember(out);
        } else {
            // When the read throws, there is no pointer for delete to act on, so the reader itself
            // has to free the levels it had already built.
            EXPECT_THROW(delete OV4::StructureMember::deserializeMember(out), OV4::KivStreamReadException);
        }
    }
    // A cut stream fails, and what was read before the cut is freed.
    VersionedStream out(9);
    MemberGroup outer;
    outer.addMember(new MemberGroup);
    outer.addMember(new MemberGroup);
    OV4::StructureMember::serializeMember(out, outer);
    auto bytes = out.getBytes();
    VersionedStream cut(9);
    // The outer group ends with its delimiter string, a four-byte length and one character.
    // Dropping three bytes cuts into that length, so both children have been read in full when the
    // failure comes.
    cut.write(bytes.data(), static_cast<unsigned int>(bytes.size() - 3));
    EXPECT_THROW(delete OV4::StructureMember::deserializeMember(cut), OV4::KivStreamReadException);
}

// A group's id counts for what lies inside it, at any depth, but not for the group itself: the
// inner group is a member of 7 and not of 8, and the outermost is a member of nothing.
TEST_F(MemberGroupTest, MembershipLooksAtEnclosingGroupsOnly) {
    MemberGroup outer(OV4::GROUP_CHANNEL, 7, "Chan", 1u, StartDelta(), StartDelta(), StartDelta(),
                      StartDelta());
    auto* inner = new MemberGroup(OV4::GROUP_BAND, 8, "Band", 1u, StartDelta(), StartDelta(), StartDelta(),
                                  StartDelta());
    auto* member = new RecordingMember("Gain", log);
    outer.addMember(inner);
    inner->addMember(member);
    EXPECT_TRUE(member->isMemberOfGroup(8));
    EXPECT_TRUE(member->isMemberOfGroup(7));
    EXPECT_FALSE(inner->isMemberOfGroup(8));
    EXPECT_TRUE(inner->isMemberOfGroup(7));
    EXPECT_FALSE(outer.isMemberOfGroup(7));
}

// --- Naming ---

TEST_F(MemberGroupTest, ExpandedNamesFollowTheGroupLevels) {
    // The builder receives the log because the recording members need it at construction. It
    // returns a tree the caller must free.
    struct Case {
        char const* what;
        std::function<MemberGroup*(std::vector<std::string>&)> build;
        std::vector<std::string> names;
    };
    // Adds the child and returns the group, so trees can be written inside out in one expression.
    // The returned group owns everything below it.
    auto around = [](MemberGroup* g, OV4::StructureMember* child) {
        g->addMember(child);
        return g;
    };
    const std::vector<Case> cases = {
        {"channel 2",
         [&](auto& l) {
             // The default separators are both an underscore: one stands between group name and
             // number, the other between the group part and the member name.
             return around(typedGroup(OV4::GROUP_CHANNEL, "Chan", 2), new RecordingMember("Gain", l));
         },
         {"Chan_1_Gain", "Chan_2_Gain"}},
        {"slot 2",
         [&](auto& l) {
             // With exactly two slots, the group name and number give way to L and R, which are
             // put after the member name.
             return around(typedGroup(OV4::GROUP_SLOT, "Chan", 2), new RecordingMember("Gain", l));
         },
         {"Gain_L", "Gain_R"}},
        {"slot 1",
         [&](auto& l) {
             // A single slot needs no telling apart, so it leaves no trace in the name.
             return around(typedGroup(OV4::GROUP_SLOT, "Chan", 1), new RecordingMember("Gain", l));
         },
         {"Gain"}},
        {"slot 9",
         [&](auto& l) {
             // Nine slots are named as channels would be, with group name and number in front. The
             // table pins the counts 1, 2 and 9 and says nothing of those between.
             return around(typedGroup(OV4::GROUP_SLOT, "Chan", 9), new RecordingMember("Gain", l));
         },
         {"Chan_1_Gain", "Chan_2_Gain", "Chan_3_Gain", "Chan_4_Gain", "Chan_5_Gain", "Chan_6_Gain",
          "Chan_7_Gain", "Chan_8_Gain", "Chan_9_Gain"}},
        {"number 2",
         [&](auto& l) {
             // A number group contributes its number alone, behind the member name; its own name
             // Chan does not appear.
             return around(typedGroup(OV4::GROUP_NUMBER, "Chan", 2), new RecordingMember("Gain", l));
         },
         {"Gain_1", "Gain_2"}},
        {"enums around number",
         [&](auto& l) {
             auto* outer = typedGroup(OV4::GROUP_CHANNEL, "Chan", 2);
             // Enum texts replace the channel's name and number and move behind the member, after
             // the inner number. The inner group runs fastest, so both numbers come out for L
             // before R begins.
             outer->setEnums("L,R");
             return around(outer,
                           around(typedGroup(OV4::GROUP_NUMBER, "Num", 2), new RecordingMember("Gain", l)));
         },
         {"Gain_1_L", "Gain_2_L", "Gain_1_R", "Gain_2_R"}},
        {"band in channel",
         [&](auto& l) {
             return around(typedGroup(OV4::GROUP_CHANNEL, "Chan", 1),
                           around(typedGroup(OV4::GROUP_BAND, "Band", 2), new RecordingMember("Freq", l)));
         },
         {"Chan_1_Band_1_Freq", "Chan_1_Band_2_Freq"}},
        {"separators",
         [&](auto& l) {
             auto* g = typedGroup(OV4::GROUP_CHANNEL, "Ch", 1);
             // The space string joins group name and number, the delimiter joins the group part to
             // the member. Ch, nothing, 1, a dot and Gain give Ch1.Gain.
             g->setSpaceString("");
             g->setDelimiterString(".");
             return around(g, new RecordingMember("Gain", l));
         },
         {"Ch1.Gain"}},
        {"pattern",
         [&](auto& l) {
             // The pattern picks the levels that appear: the band with its number and then the
             // text Q. The channel level and the member's own name Freq are left out.
             return around(
                 typedGroup(OV4::GROUP_CHANNEL, "Chan", 1),
                 around(typedGroup(OV4::GROUP_BAND, "Band", 2), new RecordingMember("Freq", l, "band::Q")));
         },
         {"Band_1_Q", "Band_2_Q"}},
        {"long enum",
         [&](auto& l) {
             auto* g = typedGroup(OV4::GROUP_CHANNEL, "Chan", 1);
             // Of the 250 characters only 199 reach the name. The limit applies to the enum text
             // and not to the full name, which is 201 characters long with G and the delimiter.
             g->setEnums(std::string(250, 'e'));
             return around(g, new RecordingMember("G", l));
         },
         {"G_" + std::string(199, 'e')}},
    };
    for (auto const& c : cases) {
        // expand returns the shared log as it stands, so without this the names of earlier cases
        // would be counted again.
        log.clear();
        std::unique_ptr<MemberGroup> root(c.build(log));
        EXPECT_EQ(expand(*root), c.names) << c.what;
    }
}

TEST_F(MemberGroupTest, GroupTypePastTheLevelsFailsEverywhere) {
    MemberInfo info;
    // The value 5 names no level. The cast lets it reach the calls below as a corrupt stream or a
    // wrong caller could make it do.
    auto bad = static_cast<OV4::GroupType>(5);
    char buffer[8] = "x";
    std::vector<std::function<void()>> calls = {
        [&] { info.setName(bad, "A"); },
        [&] { info.setValue(bad, 0, 1); },
        [&] { info.setEnums(bad, "A"); },
        [&] { info.setSpaceString(bad, "_"); },
        [&] { info.setDelimiterString(bad, "_"); },
        [&] { info.getEnumString(bad, buffer, 8); },
        [&] { info.getGroupName(bad); },
        [&] { info.getGroupValue(bad); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        // The message matters as well as the throw, so each call is caught by hand. The index
        // stands in for a name, since the callables have none.
        try {
            calls[i]();
            ADD_FAILURE() << "call " << i;
        } catch (OV4::OV4Exception const& e) {
            EXPECT_STREQ(e.what(), "Unknown group type in structure") << i;
        }
    }
    // The constructor accepts the bad type; the failure comes only on expansion.
    MemberGroup g(bad, 0, "Chan", 1u, StartDelta(), StartDelta(), StartDelta(), StartDelta());
    auto* child = new RecordingMember("Gain", log);
    // This text must not show up in the message. The group fails before it reaches its child, and
    // only levels the exception passes through add their debug info.
    child->setDebugInfo("gain line");
    g.addMember(child);
    MemberInfo levels;
    try {
        g.expand(nullptr, ExpandInfo(), levels, true);
        ADD_FAILURE() << "expanded";
    } catch (OV4::OV4Exception const& e) {
        EXPECT_STREQ(e.what(), "Unknown group type in structure");
    }
}

// --- Expansion and the backward mappings ---

TEST_F(MemberGroupTest, CountExpressionAndRulesShapeTheInstances) {
    // A text as count selects the constructor that takes an expression. It is evaluated on
    // expansion, so 2 * 2 gives four instances.
    MemberGroup byExpression(OV4::GROUP_CHANNEL, 0, "Chan", KivString("2 * 2"), StartDelta(), StartDelta(),
                             StartDelta(), StartDelta());
    auto* member = new RecordingMember("Gain", log);
    byExpression.addMember(member);
    expand(byExpression);
    EXPECT_EQ(member->variables, (std::vector<double>{1, 2, 3, 4}));
    // After the loop the index stands at the count, one past the last instance, whereas the
    // variables seen inside ran from 1 to 4.
    EXPECT_EQ(byExpression.getCurrentIndex(), 4u);

    // A negative count, one that is not a number, one beyond 32 bits (2^32 is 4294967296, one
    // above the largest) and a failing script all give no instances and do not throw. Wrapping -1
    // around would ask for over four billion.
    for (char const* count : {"-1", "0/0", "2^32", "error('x')"}) {
        MemberGroup none(OV4::GROUP_CHANNEL, 0, "Chan", KivString(count), StartDelta(), StartDelta(),
                         StartDelta(), StartDelta());
        auto* unused = new RecordingMember("Gain", log);
        none.addMember(unused);
        expand(none);
        // The member's own offsets are checked, not the log, since the log still holds the names
        // from the expansion above.
        EXPECT_TRUE(unused->offsets.empty()) << count;
        EXPECT_EQ(none.getCount(), 0u) << count;
    }

    // Instance i lies at start + i * delta, so 10 and 20 give 10, 30 and 50 for the three
    // instances.
    std::unique_ptr<MemberGroup> ruled(typedGroup(OV4::GROUP_CHANNEL, "Chan", 3, StartDelta(10, 20)));
    auto* svs = new RecordingMember("Gain", log);
    ruled->addMember(svs);
    expand(*ruled);
    EXPECT_EQ(svs->offsets, (std::vector<unsigned int>{10, 30, 50}));

    MemberInfo info;
    // 31 - 10 = 21, and 21 divided by 20 gives instance 1 with 1 left over, which is the id the
    // member is asked for. The index and the channel count from zero here, though the same
    // instance is named Chan_2.
    EXPECT_TRUE(ruled->calculateSvInfo(31, info));
    EXPECT_EQ(ruled->getCurrentIndex(), 1u);
    EXPECT_EQ(svs->askedWith, (std::vector<unsigned short>{1}));
    EXPECT_EQ(info.getGroupName(OV4::GROUP_CHANNEL), "Chan");
    EXPECT_EQ(info.getChannel(), 1u);
    // 71 - 10 = 61 gives instance 3, and a count of 3 ends at index 2. The lookup fails although
    // the remainder 1 is one the member would accept.
    EXPECT_FALSE(ruled->calculateSvInfo(71, info)) << "past the count";

    struct Case {
        char const* name;
        bool found;
    };
    // Chan_2 is instance 1, so the id is 10 + 20 + 1 = 31, and a space does for the underscore.
    // Numbers run from 1 to 3, which rules out 0 and 4; the last two names have no number after
    // Chan.
    const Case cases[] = {{"Chan_2_Gain", true},  {"Chan 2 Gain", true}, {"Chan_0_Gain", false},
                          {"Chan_4_Gain", false}, {"Gain_Chan", false},  {"Chan_x_Gain", false}};
    for (auto const& c : cases) {
        unsigned int id = 0;
        EXPECT_EQ(ruled->decodeName(c.name, id), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(id, 31u) << c.name;
        }
    }
}

TEST_F(MemberGroupTest, ZeroDeltaPutsEveryIdInTheFirstInstance) {
    // With a delta of 0, all instances share one offset and an id cannot tell them apart. Dividing
    // by the delta is impossible, so 6 - 5 = 1 goes to the member of instance 0.
    std::unique_ptr<MemberGroup> flat(typedGroup(OV4::GROUP_CHANNEL, "Chan", 2, StartDelta(5, 0)));
    auto* member = new RecordingMember("Gain", log);
    flat->addMember(member);
    MemberInfo info;
    EXPECT_TRUE(flat->calculateSvInfo(6, info));
    EXPECT_EQ(flat->getCurrentIndex(), 0u);
    EXPECT_EQ(member->askedWith, (std::vector<unsigned short>{1}));
}

TEST_F(MemberGroupTest, FailuresCarryTheDebugInfoOfEveryLevel) {
    structuretest::RecordingStructure structure;
    auto* outer = typedGroup(OV4::GROUP_CHANNEL, "Chan", 2);
    outer->setDebugInfo("outer line");
    auto* inner = typedGroup(static_cast<OV4::GroupType>(5), "Bad", 1);
    inner->setDebugInfo("inner line");
    // The structure owns the outer group from here on, and through it the members added
    // afterwards.
    structure.addMember(outer);
    outer->addMember(inner);
    inner->addMember(new RecordingMember("Gain", log));
    EXPECT_EQ(structure.getMemberType(), 0u);
    EXPECT_EQ(structure.getParentContext(), nullptr);
    MemberInfo info;
    try {
        structure.expand(&structure, ExpandInfo(), info, true);
        ADD_FAILURE() << "expanded";
    } catch (OV4::OV4Exception const& e) {
        // The text grows as the exception travels outwards: first the message, then the debug info
        // of the failing group, then that of the group around it. Each level adds its line once.
        EXPECT_STREQ(e.what(), "Unknown group type in structure\ninner line\nouter line");
    }
    EXPECT_TRUE(log.empty());
}

// --- Budgets ---

class BudgetTest : public MemberGroupTest {
protected:
    // A small limit lets the tests go past it quickly. It is global state, so TearDown must put
    // the old value back for the tests that follow.
    void SetUp() override { OV4::StructureBudget::setLimit(1000); }
    void TearDown() override { OV4::StructureBudget::setLimit(_limit); }

private:
    // Initialised when the fixture is constructed, which gtest does before SetUp, so it holds the
    // limit from before it was lowered.
    unsigned long long _limit = OV4::StructureBudget::getLimit();
};

TEST_F(BudgetTest, HugeCountsStopAtTheExpansionLimit) {
    // Even an empty group must use up the budget for its instances, or four billion empty rounds
    // would run. With an inner group, that one runs out first, during the first outer instance, so
    // its debug info is in the message.
    for (bool withMember : {false, true}) {
        std::unique_ptr<MemberGroup> huge(typedGroup(OV4::GROUP_CHANNEL, "Chan", 4000000000u));
        if (withMember) {
            auto* inner = typedGroup(OV4::GROUP_NUMBER, "N", 4000000000u);
            inner->setDebugInfo("inner group");
            huge->addMember(inner);
        }
        try {
            expand(*huge);
            ADD_FAILURE() << "expanded";
        } catch (OV4::OV4Exception const& e) {
            EXPECT_EQ(e.what(), std::string(withMember ? "Expansion limit exceeded\ninner group"
                                                       : "Expansion limit exceeded"));
        }
    }
    // A later expansion has its own budget.
    std::unique_ptr<MemberGroup> small(typedGroup(OV4::GROUP_CHANNEL, "Chan", 500));
    // 500 instances fit into 1000 only if the failed expansions before have left nothing charged.
    EXPECT_NO_THROW(expand(*small));
}

TEST_F(BudgetTest, ReadingMoreThanTheLimitFails) {
    struct Case {
        char const* what;
        unsigned int children;
        unsigned int properties;
    };
    // Members and properties draw on the same limit. A thousand of either, on top of the group
    // that holds them, is already too many.
    const Case cases[] = {{"members", 1000, 0}, {"properties", 0, 1000}};
    for (auto const& c : cases) {
        MemberGroup wide;
        for (unsigned int i = 0; i < c.children; ++i) wide.addMember(new MemberGroup);
        for (unsigned int i = 0; i < c.properties; ++i)
            wide.addProperty("p" + std::to_string(i), KivValue(1));
        VersionedStream out(9);
        OV4::StructureMember::serializeMember(out, wide);
        try {
            delete OV4::StructureMember::deserializeMember(out);
            ADD_FAILURE() << c.what << " were read";
        } catch (OV4::KivStreamReadException const& e) {
            // The second line of the message shows that the budget ended the read. A stream that
            // merely ran out would also throw this exception type, but the bytes here are
            // complete.
            EXPECT_STREQ(e.what(), "Stream read error\nRead limit exceeded") << c.what;
        }
    }
}

}  // namespace
