// The device-abstraction, DA-reference, binding, parameter-value and property-instance members: the
// typed kinds' stream forms for every value type, what each expansion reports to the structure, the
// lookups in a real object, and parameter values written to a real device abstraction.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "core/addresses/InternalAddress.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/TypedObjectCreators.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/members/DAParameterValueDefinition.h"
#include "model/structure/members/PropertyInstanceDefinition.h"
#include "model/structure/wiring/BindingDefinition.h"
#include "model/structure/wiring/DAReferenceDefinition.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "model/sv/SV.h"
#include "tests/model/da/DATestSupport.h"
#include "tests/model/structure/RecordingStructure.h"
#include "tests/model/structure/StructureTestSupport.h"
#include "tests/model/sv/SVTestSupport.h"
#include "tests/support/ExceptionText.h"

using OV4::DAParameterIndex;
using OV4::KivString;
using OV4::KivValue;
using OV4::MemberGroup;
using OV4::MemberInfo;
using OV4::StartDelta;
using OV4::StructureMember;
using structuretest::ChildMember;
using structuretest::framed;
using structuretest::RecordingStructure;
using structuretest::with;
using Lines = std::vector<std::string>;

namespace {

// The stream test runs once for each entry, so a value type is covered there only if it is listed
// here. The order does not matter.
const OV4::KivDataType kTypes[] = {OV4::KIV_BYTE,     OV4::KIV_UBYTE,  OV4::KIV_WORD,    OV4::KIV_UWORD,
                                   OV4::KIV_LONG,     OV4::KIV_ULONG,  OV4::KIV_FLOAT32, OV4::KIV_FLOAT64,
                                   OV4::KIV_BLOCK,    OV4::KIV_STRING, OV4::KIV_LONG64,  OV4::KIV_ULONG64,
                                   OV4::KIV_BIGBLOCK, OV4::KIV_UNITS,  OV4::KIV_PERCENT, OV4::KIV_ERROR};

// The part of the body that both kinds share, placed between the value type code and the kind's
// own fields. Its first word is the number of properties, here none.
const std::string kCommon = "00000000 00000000 00000000 00000000";

/// The hex of a value of the type holding "5" in its type's encoding (no type code).
std::string encodedFive(OV4::KivDataType code) {
    // Lets the value type encode itself, so the expected bytes need no table of encodings by type.
    KivValue value(code);
    value.fromString("5");
    structuretest::VersionedStream out(9);
    value.serialize(out);
    auto bytes = out.getBytes();
    // A value writes its type code first. In a member's body that code already stands right after
    // the member type, so it is dropped here.
    bytes.erase(bytes.begin());
    return structuretest::hexOf(bytes);
}

std::string codeHex(unsigned int code) {
    return structuretest::hexOf({static_cast<unsigned char>(code)});
}

// --- Typed kinds in the definition stream ---

TEST(DAMembersStreamTest, TypedKindsReadBackEveryValueTypeToTheSameBytes) {
    // Reading makes members from the type codes in the stream, so the creators have to be
    // registered first.
    OV4::registerTypedObjectCreators();
    for (OV4::KivDataType code : kTypes) {
        const std::string value = encodedFive(code);
        // 00000013 and 00000014 are the member types 19 and 20. Both forms set the expression flag
        // and also carry a literal value, so the read has to keep the two side by side.
        const std::string forms[] = {
            // EQ, Gain, (1, 2), the value, the expression flag set, "id".
            "00000013" + codeHex(code) + kCommon + "00000002 4551 00000004 4761696E 00000001 00000002" +
                value + "01 00000002 6964",
            // "w", the flag set, "id", then the value.
            "00000014" + codeHex(code) + kCommon + "00000001 77 01 00000002 6964" + value,
        };
        for (auto const& form : forms) {
            structuretest::VersionedStream in(9);
            structuretest::fill(in, form);
            std::unique_ptr<StructureMember> read(StructureMember::deserializeMember(in));
            // Writing the member again and comparing bytes checks all the fields at once,
            // including the literal that an expression makes unused.
            EXPECT_EQ(framed(*read), structuretest::bytesOf(form)) << form;
            // Each form matches one of the two casts; the value type is then asked of whichever
            // succeeded.
            auto const* value19 = dynamic_cast<OV4::DAParameterValueDefinitionBase const*>(read.get());
            auto const* value20 = dynamic_cast<OV4::PropertyInstanceDefinitionBase const*>(read.get());
            ASSERT_TRUE(value19 || value20) << form;
            EXPECT_EQ(value19 ? value19->getKivDataType() : value20->getKivDataType(), code) << form;
        }

        // The factory's members start empty and know their type.
        std::unique_ptr<OV4::DAParameterValueDefinitionBase> made19(
            OV4::getTypeFactory(code)->createDAParameterValueDefinition());
        std::unique_ptr<OV4::PropertyInstanceDefinitionBase> made20(
            OV4::getTypeFactory(code)->createPropertyInstanceDefinition());
        EXPECT_EQ(made19->getKivDataType(), code);
        EXPECT_EQ(made20->getKivDataType(), code);
        EXPECT_EQ(made19->getMemberType(), 19u);
        EXPECT_EQ(made20->getMemberType(), 20u);
        EXPECT_TRUE(made19->getParameter().empty());
        EXPECT_EQ(made19->getIndex().x + made19->getIndex().y, 0u);
    }
}

// Codes with no value type behind them have to end in the stream's own exception, for both typed
// kinds, and not in a null or half-made member.
TEST(DAMembersStreamTest, AValueTypeCodeWithoutATypeIsAStreamReadError) {
    OV4::registerTypedObjectCreators();
    for (unsigned int memberType : {19u, 20u}) {
        for (unsigned int code : {13u, 124u, 128u, 255u}) {
            structuretest::VersionedStream in(9);
            // For member type 20 the bytes after the common part would read as the name "w" (77),
            // a clear flag, an empty expression and four bytes of value, so a valid code there
            // would find a complete body.
            structuretest::fill(in, structuretest::hexOf({0, 0, 0, static_cast<unsigned char>(memberType)}) +
                                        codeHex(code) + kCommon + "00000001 77 00 00000000 00000004");
            try {
                // A member that is returned after all belongs to the caller, so it is deleted
                // before the failure is reported.
                delete StructureMember::deserializeMember(in);
                ADD_FAILURE() << memberType << " with " << code << " was read";
            } catch (OV4::KivStreamReadException const& e) {
                EXPECT_STREQ(e.what(), "Stream read error") << memberType << " with " << code;
            }
        }
    }
    // A property of an unknown value type inside the body fails the read the same way.
    structuretest::VersionedStream in(9);
    // The body announces one property, named "x" (78), whose value type is 0D, that is 13, one of
    // the codes refused above.
    structuretest::fill(in, "00000014 04 00000001 00000001 78 0D 00000000");
    EXPECT_THROW(delete StructureMember::deserializeMember(in), OV4::OV4Exception);
}

// --- Expansion against a recording structure ---

/// Also logs the DA-member callbacks: "DA begin 19 Chan_1_EQ", "reference 2 Local -> EQ",
/// "binding 1 10 (3, 0) g", "parameter 9 (1, 0) gain", "property w Long 4".
class DARecorder : public RecordingStructure {
public:
    // Called at both ends of a DA, so each expanded DA adds two entries to the log and two to the
    // definitions.
    void onDA(bool begin, unsigned int daId, KivString const& name,
              OV4::DeviceAbstractionDefinition* definition) override {
        log.push_back(std::string("DA ") + (begin ? "begin " : "end ") + std::to_string(daId) + " " + name);
        definitions.push_back(definition);
    }
    void onCCReference(unsigned int daId, KivString const& name, KivString const& target,
                       OV4::DAReferenceDefinition*) override {
        log.push_back("reference " + std::to_string(daId) + " " + name + " -> " + target);
    }
    // The ids and the index arrive already looked up and shifted, so the log shows the outcome of
    // the name lookups, and only the parameter name is taken from the definition.
    void onBinding(unsigned short svId, unsigned int daId, DAParameterIndex const& index,
                   OV4::BindingDefinition* definition) override {
        log.push_back("binding " + std::to_string(svId) + " " + std::to_string(daId) + at(index) + " " +
                      definition->getParameter());
    }
    // Logging the type's name next to the value shows a wrong value type even where the text would
    // be the same, such as a Long 4 against a ULong 4.
    void onPropertyInstance(KivString const& name, KivValue& value,
                            OV4::PropertyInstanceDefinitionBase*) override {
        log.push_back("property " + name + " " + OV4::getTypeFactory(value.getKivDataType())->getTypeName() +
                      " " + value.toString());
    }
    // Members that look up SVs or DAs by name search this object; without it they fail with "PO
    // parent not set." Only the pointer is kept, so the object has to outlive the recorder.
    void setOwner(OV4::KivObject& owner) { _owner = &owner; }

private:
    // The text starts with a space, so callers append it straight after an id.
    static std::string at(DAParameterIndex const& index) {
        return " (" + std::to_string(index.x) + ", " + std::to_string(index.y) + ")";
    }
};

/// Logs the full name of the naming state it is given, without naming itself.
class NameProbe : public StructureMember {
public:
    unsigned int getMemberType() const override { return 2; }
    void expand(OV4::KivObjectStructure* structure, OV4::ExpandInfo const&, MemberInfo& info, bool) override {
        // Reads the naming state without changing it, so the line shows what the enclosing members
        // and earlier siblings left there.
        KivString full;
        info.getFullName(full);
        // The cast is unchecked: this member may only be expanded into a RecordingStructure or a
        // class derived from it.
        static_cast<RecordingStructure*>(structure)->log.push_back("probe " + full);
    }
};

// The SV delta is always the default here; the remaining deltas shift DA ids and the x and y of
// parameter elements. The caller has to hand the new group to an owner, as addMember does.
MemberGroup* daGroup(KivString const& name, unsigned int count, StartDelta da = StartDelta(),
                     StartDelta x = StartDelta(), StartDelta y = StartDelta()) {
    return new MemberGroup(OV4::GROUP_CHANNEL, 0, name, count, StartDelta(), da, x, y);
}

template <class T>
OV4::PropertyInstanceDefinition<T>* property(char const* name, bool isExpression, char const* expression,
                                             T value = T()) {
    // The literal is what the member gives when isExpression is false; T() serves where a test
    // only looks at the expression.
    return new OV4::PropertyInstanceDefinition<T>(name, isExpression, expression, value);
}

class DAMembersTest : public ::testing::Test {
protected:
    // Conditions and expressions run in the script engine, which is started once per suite.
    // DAObjectTest inherits this and so gets it for its own suite.
    static void SetUpTestSuite() { structuretest::startScripting(); }
};

// The delta (16, 100) gives DA ids 3 + 16 = 19 for the first instance and 3 + 16 + 100 = 119 for
// the second. Scripts inside the DA see the definition's own id, so "id" is 3 and "id + 1" is 4 in
// both instances.
TEST_F(DAMembersTest, DAMembersBeginAndEndTheirDAAroundTheirChildren) {
    DARecorder structure;
    // The probe comes after the child "Gain" and still finds Chan_1_EQ, so a child's name must not
    // leak to the siblings after it.
    auto* da = with(new OV4::DeviceAbstractionDefinition(3, 1, "EQ"),
                    {property<unsigned int>("w", true, "id"), property<unsigned int>("v", true, "id + 1"),
                     new ChildMember("Gain"), new NameProbe});
    structure.addMember(with(daGroup("Chan", 2, StartDelta(16, 100)), {da}));
    EXPECT_EQ(structure.run(),
              (Lines{"DA begin 19 Chan_1_EQ", "property w ULong 3", "property v ULong 4", "child Chan_1_Gain",
                     "probe Chan_1_EQ", "DA end 19 Chan_1_EQ", "DA begin 119 Chan_2_EQ", "property w ULong 3",
                     "property v ULong 4", "child Chan_2_Gain", "probe Chan_2_EQ", "DA end 119 Chan_2_EQ"}));
    // The structure is handed the definition itself and not a copy.
    EXPECT_EQ(structure.definitions.front(), da);

    // "id" is its one variable; any name asked gets the id.
    EXPECT_TRUE(da->hasVariable("id"));
    // Variable names are case-sensitive, and the DA's own name is not a variable.
    EXPECT_FALSE(da->hasVariable("Id"));
    EXPECT_FALSE(da->hasVariable("EQ"));
    for (char const* name : {"id", "other"}) {
        KivValue id = da->getVariable(name);
        ASSERT_EQ(id.getKivDataType(), OV4::KIV_ULONG);
        EXPECT_EQ(id.get<unsigned int>(), 3u);
    }

    // The naming state it is given keeps the DA's name.
    DARecorder alone;
    // Passed in from outside instead of being made by run(), so that the state can be inspected
    // once the expansion is over.
    MemberInfo given;
    OV4::DeviceAbstractionDefinition named(3, "Peq", "EQ");
    named.expand(&alone, OV4::ExpandInfo(), given, true);
    KivString name;
    given.getFullName(name);
    EXPECT_EQ(name, "EQ");
    // A DA definition made with a type name has 0 as its type number.
    EXPECT_EQ(named.getType(), 0u);
    EXPECT_EQ(named.getTypeName(), "Peq");
}

// Each level that the exception passes through adds its debug info on a new line, innermost first:
// the child's "gain line", then the DA's "da line".
TEST_F(DAMembersTest, AFailingChildEndsTheDAMemberWithItsDebugInfoAndNoEndCall) {
    DARecorder structure;
    auto* bad = new ChildMember("Gain", true);
    bad->setDebugInfo("gain line");
    auto* da = with(new OV4::DeviceAbstractionDefinition(3, 1, "EQ"), {bad, new ChildMember("Q")});
    da->setDebugInfo("da line");
    structure.addMember(da);
    EXPECT_EQ(testsupport::messageOf([&] { structure.run(); }), "boom\ngain line\nda line");
    // The begin line stands alone: after the failure neither the sibling "Q" nor the end call is
    // reached.
    EXPECT_EQ(structure.log, Lines{"DA begin 3 EQ"});

    DARecorder excluded;
    auto* off = with(new OV4::DeviceAbstractionDefinition(3, 1, "EQ"), {new ChildMember("Gain")});
    // The condition can use the member's "id". The comparison with 3 holds, and "and false" then
    // makes the whole false, so neither the DA nor its child is reported.
    off->setCondition("id == 3 and false");
    excluded.addMember(off);
    EXPECT_TRUE(excluded.run().empty());
}

TEST_F(DAMembersTest, DAMembersBoundTheirExpansionWhenOutermostAndInsideGroups) {
    // The limit is shared by the whole process, so it is saved here and put back at the end;
    // otherwise later tests would run with 1000.
    unsigned long long limit = OV4::StructureBudget::getLimit();
    OV4::StructureBudget::setLimit(1000);
    // Outermost: the DA member opens the budget its children take from.
    OV4::DeviceAbstractionDefinition wide(3, 1, "EQ");
    // A thousand children under one DA are too many for a limit of 1000. The message ends with
    // "property line", so the limit is hit while a child expands and not at the DA member itself.
    for (int i = 0; i < 1000; ++i) {
        auto* item = property<int>("w", false, "", 1);
        item->setDebugInfo("property line");
        wide.addMember(item);
    }
    DARecorder structure;
    MemberInfo info;
    // Expanded directly and not from inside a group, so no outer member has opened a budget before
    // it.
    EXPECT_EQ(testsupport::messageOf([&] { wide.expand(&structure, OV4::ExpandInfo(), info, true); }),
              "Expansion limit exceeded\nproperty line");

    // Inside a group of four billion instances: the group's budget ends it.
    DARecorder huge;
    // Without a shared budget this would run through four billion instances. The error is raised
    // in the DA and passes through the group, which adds its own debug info last.
    auto* inner = new OV4::DeviceAbstractionDefinition(3, 1, "EQ");
    inner->setDebugInfo("inner line");
    MemberGroup* chan = with(daGroup("Chan", 4000000000u), {inner});
    chan->setDebugInfo("group line");
    huge.addMember(chan);
    EXPECT_EQ(testsupport::messageOf([&] { huge.run(); }),
              "Expansion limit exceeded\ninner line\ngroup line");
    OV4::StructureBudget::setLimit(limit);
}

// The reported id is shifted by the group's delta, 2 + 16 = 18. As a pattern, "EQ" is named like a
// DA in the same group and gives Chan_1_EQ; as an expression, the script's result is the complete
// target name.
TEST_F(DAMembersTest, DAReferencesNameTheirTargetByPatternOrExpression) {
    struct Case {
        char const* what;
        OV4::DAReferenceDefinition* reference;
        Lines log;
    };
    auto* hidden = new OV4::DAReferenceDefinition(2, 0u, "Local", "EQ", false);
    hidden->setCondition("false");
    // In the expression case Chan is 1 and id is the unshifted 2, so 'Main' .. Chan .. id gives
    // "Main12". An expression yielding nil does not stop the expansion: the reference is still
    // reported, with an empty target.
    const Case cases[] = {
        {"pattern",
         new OV4::DAReferenceDefinition(2, 0u, "Local", "EQ", false),
         {"reference 18 Chan_1_Local -> Chan_1_EQ"}},
        {"expression",
         new OV4::DAReferenceDefinition(2, "Peq", "Local", "'Main' .. Chan .. id", true),
         {"reference 18 Chan_1_Local -> Main12"}},
        {"failing expression",
         new OV4::DAReferenceDefinition(2, 0u, "Local", "nil", true),
         {"reference 18 Chan_1_Local -> "}},
        {"false condition", hidden, {}},
    };
    for (auto const& c : cases) {
        DARecorder structure;
        // No expected log has a line for this child, because a reference does not expand its
        // children.
        c.reference->addMember(new ChildMember("never"));
        structure.addMember(with(daGroup("Chan", 1, StartDelta(16, 1)), {c.reference}));
        EXPECT_EQ(structure.run(), c.log) << c.what;
    }

    // The naming state keeps the reference as its member name afterwards.
    DARecorder alone;
    // The member name left in the state is the target "EQ" and not the reference's own name
    // "Local".
    MemberInfo given;
    OV4::DAReferenceDefinition literal(2, 0u, "Local", "EQ", false);
    literal.expand(&alone, OV4::ExpandInfo(), given, true);
    KivString name;
    given.getFullName(name);
    EXPECT_EQ(name, "EQ");
    EXPECT_EQ(literal.getReference(), "EQ");
    EXPECT_TRUE(literal.hasVariable("id"));
}

// Each case runs one member and compares the line with the type's name and text. With the flag
// set, the script's result is converted to the member's value type; with it clear, the literal is
// given and the expression is not used.
TEST_F(DAMembersTest, PropertyInstancesGiveTheirTypedValue) {
    struct Case {
        char const* what;
        StructureMember* member;
        char const* line;
    };
    auto* hidden = property<int>("w", false, "", 4);
    hidden->setCondition("0");
    // Conversions worth tracing: 300 as a UByte keeps its low 8 bits, 300 - 256 = 44; -2.5 as a
    // Word rounds to -3, but 2.9 as an Error is cut to 2; -1 as a ULong becomes 2^32 - 1 =
    // 4294967295. Chan is 1 in the group, so Chan / 2 gives 0.5. A failing script and unreadable
    // text both give 0.
    const Case cases[] = {
        {"string from a number", property<KivString>("w", true, "5"), "property w String 5"},
        {"failing expression", property<int>("w", true, "error('x')"), "property w Long 0"},
        {"literal", property<int>("w", false, "7", 4), "property w Long 4"},
        {"literal string", property<KivString>("w", false, "'x'", "lit"), "property w String lit"},
        {"low bits kept", property<unsigned char>("w", true, "300"), "property w UByte 44"},
        {"rounded away from zero", property<short>("w", true, "-2.5"), "property w Word -3"},
        {"error truncated", property<OV4::KivError>("w", true, "2.9"), "property w Error 2"},
        {"ulong from -1", property<unsigned int>("w", true, "-1"), "property w ULong 4294967295"},
        {"float", property<float>("w", true, "1 / 4"), "property w Float32 0.25"},
        {"long64 from text", property<long long>("w", true, "'123456789012'"),
         "property w Long64 123456789012"},
        {"ulong64 unparsable", property<unsigned long long>("w", true, "'abc'"), "property w ULong64 0"},
        {"big block", property<OV4::KivBigBlock>("w", true, "'1 2 3'"), "property w BigBlock 1 2 3"},
        {"units in a group", with(daGroup("Chan", 1), {property<OV4::KivUnits>("w", true, "Chan / 2")}),
         "property w Units 0.5"},
        {"false condition", hidden, nullptr},
    };
    for (auto const& c : cases) {
        DARecorder structure;
        // The structure takes over the member, so each case can be used only once.
        structure.addMember(c.member);
        Lines expected;
        // A null line stands for a member that reports nothing because its condition is false.
        if (c.line) expected.push_back(c.line);
        EXPECT_EQ(structure.run(), expected) << c.what;
    }
}

// --- Lookups and writes in a real object ---

using UWordDefinition = svtest::FakeDefinition<unsigned short>;

/// An object with SVs Chan_1_Gain (1) and Chan_2_Gain (2), and a DA type "eq" with a 4 x 4 Float32
/// "gain" (0..1), a Float64 "wide", a Long "count" and a String "label".
class DAObjectTest : public DAMembersTest {
protected:
    DAObjectTest() : owner(log), definition(0, 100, 0), type(7, "eq") {
        definition.owner = &owner;
        // Bindings find these by full name, so the names have to match what a group "Chan" makes
        // of "Gain" for instances 1 and 2.
        owner.addSV(std::make_unique<OV4::SV<unsigned short>>(1, definition), "Chan_1_Gain");
        owner.addSV(std::make_unique<OV4::SV<unsigned short>>(2, definition), "Chan_2_Gain");
        // The numbers 1 to 4 are the parameter ids that later checks use, as in
        // getParameterAsDouble(1, ...). Only "gain" has more than one element, with x and y from 0
        // to 3, and a range of 0..1 to clamp against.
        type.addParameterDefinition(
            new datest::ParameterDefinition<float>(1, "gain", 0, 4, 4, "", "", 0.0f, 1.0f));
        type.addParameterDefinition(new datest::ParameterDefinition<double>(2, "wide"));
        type.addParameterDefinition(new datest::ParameterDefinition<int>(3, "count"));
        type.addParameterDefinition(
            new datest::ParameterDefinition<KivString>(4, "label", 0, 1, 1, "", "", "", ""));
        structure.setOwner(owner);
    }

    /// A DA named `name` of type "eq", registered (and owned) by the object under `id`.
    OV4::DeviceAbstraction& addDA(unsigned int id, KivString const& name) {
        auto* da = new OV4::DeviceAbstraction(id, name, type, nullptr);
        da->setParentPO(&owner);
        owner.addDeviceAbstractionReference(id, da, true);
        return *da;
    }

    /// Expands one member inside a group "Chan" of one instance with the given index offsets.
    void expandInGroup(StructureMember* member, StartDelta x = StartDelta(), StartDelta y = StartDelta()) {
        // The group stays in the fixture's structure, so a later structure.run() expands it again;
        // the test of literal values relies on this for its second write.
        structure.addMember(with(daGroup("Chan", 1, StartDelta(), x, y), {member}));
        structure.run();
    }

    // Declared before the owner, which takes the log in its constructor: members are initialised
    // in declaration order.
    datest::Log log;
    datest::Owner owner;
    UWordDefinition definition;
    datest::TestType type;
    // Destroyed first, being declared last, and so gone before the owner it points to.
    DARecorder structure;
};

// Within the group "Gain" and "EQ" become Chan_1_Gain and Chan_1_EQ, then Chan_2_Gain and
// Chan_2_EQ, and the names give the ids 1 and 10, then 2 and 11. The x delta (2, 1) moves element
// x from 1 to 1 + 2 = 3 and then to 1 + 2 + 1 = 4.
TEST_F(DAObjectTest, BindingsFindTheirSvAndDAAndShiftTheElement) {
    addDA(10, "Chan_1_EQ");
    addDA(11, "Chan_2_EQ");
    auto* binding =
        new OV4::BindingDefinition("Gain", "EQ", "gain", true, false, DAParameterIndex(1, 0), "x * 2");
    structure.addMember(
        with(daGroup("Chan", 2, StartDelta(), StartDelta(2, 1), StartDelta(0, 0)), {binding}));
    EXPECT_EQ(structure.run(), (Lines{"binding 1 10 (3, 0) gain", "binding 2 11 (4, 0) gain"}));
    EXPECT_TRUE(binding->getRawCopy());
    EXPECT_FALSE(binding->getOnChange());
    EXPECT_EQ(binding->getScript(), "x * 2");
    // The shift applies only to the index reported; the definition keeps its own, so that every
    // instance starts from the same one.
    EXPECT_EQ(binding->getIndex().x, 1u);

    DARecorder failing;
    failing.setOwner(owner);
    // The SV exists, so the lookup of the DA is what fails. A name that is not found has no id to
    // show, and the message gives 0.
    auto* bad = new OV4::BindingDefinition("Gain", "Nope", "gain", false, true, DAParameterIndex(), "");
    bad->setDebugInfo("binding line");
    auto* chan = with(daGroup("Chan", 1), {bad});
    chan->setDebugInfo("group line");
    failing.addMember(chan);
    EXPECT_EQ(testsupport::messageOf([&] { failing.run(); }),
              "Missing device abstraction. Id = 0\nbinding line\ngroup line");
    EXPECT_TRUE(failing.log.empty());

    // A recorder without an owner has nothing to search. The message ends in a bare line break
    // because the member's debug info is empty.
    RecordingStructure orphan;
    orphan.addMember(new OV4::BindingDefinition("Gain", "EQ", "gain", false, true, DAParameterIndex(), ""));
    EXPECT_EQ(testsupport::messageOf([&] { orphan.run(); }), "PO parent not set.\n");
}

// Element (1, 0) shifted by x 2 and y 3 becomes (3, 3), the last one of the 4 x 4 parameter, and
// the literal 2.0 is cut to the maximum 1.0.
TEST_F(DAObjectTest, LiteralParameterValuesGoToTheShiftedElementWithinTheRange) {
    OV4::DeviceAbstraction& eq = addDA(9, "Chan_1_EQ");
    // Empties the log of whatever adding the DA wrote, so that the next take shows the parameter
    // write alone.
    datest::take(log);
    expandInGroup(new OV4::DAParameterValueDefinition<float>("EQ", "gain", DAParameterIndex(1, 0), 2.0f),
                  StartDelta(2, 1), StartDelta(3, 1));
    EXPECT_EQ(eq.getParameterAsDouble(1, DAParameterIndex(3, 3)), 1.0);
    EXPECT_EQ(eq.getParameterAsDouble(1, DAParameterIndex(1, 0)), 0.0);
    // The notice names DA 9, parameter 1 and element (3, 3).
    EXPECT_EQ(datest::take(log), "notice 9,1,3,3") << "told as changed";
    // Expands the same group again. The element already holds 1.0, so no notice follows.
    structure.run();
    EXPECT_EQ(datest::take(log), "") << "unchanged the second time";

    // Another value type: nothing written.
    DARecorder wrongType;
    wrongType.setOwner(owner);
    // Without a group around it, the member has to give the DA's full name. "wide" is Float64, and
    // a Float32 literal is refused instead of being converted.
    wrongType.addMember(
        new OV4::DAParameterValueDefinition<float>("Chan_1_EQ", "wide", DAParameterIndex(), 2.0f));
    EXPECT_EQ(testsupport::messageOf([&] { wrongType.run(); }), "Incorrect control type. Control ID = 2\n");
    EXPECT_EQ(eq.getParameterAsDouble(2, DAParameterIndex()), 0.0);
    EXPECT_EQ(datest::take(log), "");

    // An element outside the parameter: nothing written either.
    DARecorder outside;
    outside.setOwner(owner);
    // Valid y values are 0 to 3, so 4 is just past the end.
    outside.addMember(
        new OV4::DAParameterValueDefinition<float>("Chan_1_EQ", "gain", DAParameterIndex(0, 4), 0.5f));
    EXPECT_THROW(outside.run(), OV4::OV4Exception);
    EXPECT_EQ(datest::take(log), "");
}

TEST_F(DAObjectTest, ExpressionParameterValuesPassThroughANumber) {
    OV4::DeviceAbstraction& eq = addDA(9, "EQ");
    // A text that is not empty, so that the case expecting "" can only pass if the label was
    // written.
    eq.setParameterFromString(4, "old", DAParameterIndex());
    struct Case {
        char const* expression;
        char const* parameter;
        unsigned int id;
        char const* text;
    };
    // The result becomes a number first and is then fitted to the parameter: 2.5 rounds to 3 for
    // the Long, true counts as 1, and 7 is cut to the maximum 1 of "gain". Text that is no number
    // gives 0 for a Long and an empty String. "id" gives 0 as well, because this kind offers no
    // such variable to its script.
    const Case cases[] = {
        {"2.5", "count", 3, "3"},        {"true", "count", 3, "1"}, {"'abc'", "count", 3, "0"},
        {"id", "count", 3, "0"},         {"'abc'", "label", 4, ""}, {"7", "gain", 1, "1"},
        {"error('x')", "count", 3, "0"},
    };
    for (auto const& c : cases) {
        // Reset to 42 before each case, so an expected "0" proves a write and is not a leftover.
        eq.setParameterFromDouble(3, 42, DAParameterIndex());
        DARecorder one;
        one.setOwner(owner);
        // The literal is never used with the flag set, whatever its type.
        one.addMember(new OV4::DAParameterValueDefinition<KivString>("EQ", c.parameter, DAParameterIndex(),
                                                                     true, c.expression, "literal"));
        one.run();
        EXPECT_EQ(eq.getParameterAsString(c.id, DAParameterIndex()), c.text) << c.expression;
    }
}

TEST_F(DAObjectTest, UnknownNamesAndFalseConditionsWriteNothing) {
    OV4::DeviceAbstraction& eq = addDA(9, "EQ");
    struct Case {
        char const* da;
        char const* parameter;
        char const* condition;
        char const* text;
    };
    // An existing DA with an unknown parameter fails on the parameter, and an unknown DA fails
    // before its parameter matters. In the last case both names are unknown, yet nothing is
    // thrown, because a false condition ends the expansion before any lookup.
    const Case cases[] = {
        {"EQ", "nope", "", "Control not found. Control ID = 0\nvalue line"},
        {"Nope", "count", "", "Missing device abstraction. Id = 0\nvalue line"},
        {"Nope", "nope", "false", "no exception"},
    };
    for (auto const& c : cases) {
        DARecorder one;
        one.setOwner(owner);
        auto* value = new OV4::DAParameterValueDefinition<int>(c.da, c.parameter, DAParameterIndex(), 5);
        value->setCondition(c.condition);
        value->setDebugInfo("value line");
        one.addMember(value);
        EXPECT_EQ(testsupport::messageOf([&] { one.run(); }), c.text) << c.da << " " << c.parameter;
        // "count" starts at 0 and the member would write 5, so 0 shows that nothing was written.
        EXPECT_EQ(eq.getParameterAsDouble(3, DAParameterIndex()), 0.0);
    }
}

// A script inside these kinds cannot see an "id" of the member, not even when a property is itself
// named "id". Asking for a variable anyway gives a text value and does not throw, so callers have
// to ask hasVariable first.
TEST_F(DAMembersTest, TheseKindsOfferNoVariablesButTheReference) {
    std::vector<std::unique_ptr<StructureMember>> members;
    members.emplace_back(new OV4::BindingDefinition("Gain", "EQ", "g", false, false, DAParameterIndex(), ""));
    members.emplace_back(new OV4::DAParameterValueDefinition<int>("EQ", "g", DAParameterIndex(), 1));
    members.emplace_back(property<int>("id", true, "id"));
    for (auto const& member : members) {
        EXPECT_FALSE(member->hasVariable("id")) << member->getMemberType();
        EXPECT_EQ(member->getVariable("id").get<KivString>(), "Variable Not Found!");
    }
    // A reference, in contrast, answers any name with its own unshifted id, here 4.
    OV4::DAReferenceDefinition reference(4, 0u, "Local", "EQ", false);
    EXPECT_EQ(reference.getVariable("x").get<unsigned int>(), 4u);
}

}  // namespace
