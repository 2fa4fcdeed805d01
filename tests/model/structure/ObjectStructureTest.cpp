// The object structure: binding and expanding a tree into its object (failures, budgets, SVs with
// their names, positions, enum texts and initial values, device abstractions made, reused and
// referenced, attributes and property instances), dynamically named SVs, and the stream forms of the
// structure and of the SVs and attributes it frames.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "core/addresses/InternalAddress.h"
#include "core/streams/KivMemoryStream.h"
#include "model/TypedObjectCreators.h"
#include "model/da/DAParameter.h"
#include "model/da/DeviceAbstraction.h"
#include "model/da/DeviceAbstractionFactory.h"
#include "model/da/DeviceAbstractionInterface.h"
#include "model/laws/ControlLawFactory.h"
#include "model/objects/Device.h"
#include "model/objects/KivObject.h"
#include "model/objects/KivObjectSettings.h"
#include "model/structure/ExpandInfo.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/MemberGroup.h"
#include "model/structure/MemberInfo.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/members/AttributeDefinition.h"
#include "model/structure/members/EnumDefinition.h"
#include "model/structure/members/SVDefinition.h"
#include "model/structure/wiring/BindingDefinition.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/InputDefinition.h"
#include "model/structure/wiring/LayoutDADefinition.h"
#include "model/structure/wiring/LayoutDefinition.h"
#include "model/structure/wiring/OutputDefinition.h"
#include "model/structure/wiring/ToDADefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"
#include "model/sv/Attribute.h"
#include "model/sv/AttributeBase.h"
#include "model/sv/SVBase.h"
#include "tests/model/structure/StructureTestSupport.h"
#include "tests/support/ExceptionText.h"

using OV4::Admin;
using OV4::KivObject;
using OV4::KivObjectSettings;
using OV4::KivObjectStructure;
using OV4::KivString;
using OV4::KivValue;
using OV4::MemberGroup;
using OV4::StartDelta;
using OV4::StructureMember;
using structuretest::hexOf;
using structuretest::VersionedStream;
using structuretest::with;
using testsupport::messageOf;

namespace {

using ExistingDAs = std::map<OV4::LocalDeviceAbstractionAddress, OV4::DeviceAbstraction*>;
using Log = std::vector<std::string>;

/// Shows what the structure holds of the caller only while init runs.
class PeekStructure : public KivObjectStructure {
public:
    // Both pointers are borrowed from init's caller. Once init has returned or thrown they must be
    // null again, because the settings may already be destroyed by then.
    bool holdsCallersData() const { return _settings != nullptr || _existingDAs != nullptr; }
};

/// A member that runs `action` on the structure when expanded, after an optional failure.
class ActionMember : public StructureMember {
public:
    explicit ActionMember(std::function<void(KivObjectStructure&)> action) : _action(std::move(action)) {}
    // A fixed value that keeps the class concrete. The tests tell their ActionMembers apart by the
    // action each one runs.
    unsigned int getMemberType() const override { return 2; }
    void expand(KivObjectStructure* structure, OV4::ExpandInfo const&, OV4::MemberInfo&, bool) override {
        // Runs once per expansion, so an ActionMember inside a two-instance group acts twice. The
        // instance data and the flag are ignored; the action sees just the structure and reads its
        // current state through calls such as insideDA(). Whatever the action throws passes
        // straight through the expansion.
        _action(*structure);
    }

private:
    std::function<void(KivObjectStructure&)> _action;
};

/// A block that logs optionsInit.
class LoggingDA : public OV4::DeviceAbstraction {
public:
    LoggingDA(unsigned int id, KivString const& name, OV4::DeviceAbstractionInterface& type,
              OV4::DeviceAbstractionDefinition* definition, Log& log)
        : DeviceAbstraction(id, name, type, definition), _log(log) {}
    // The name is read at the moment of the call, so an entry also shows whether a rename came
    // before or after optionsInit.
    void optionsInit() override { _log.push_back("options " + getName()); }

private:
    // Held by reference, so the log must outlive every block that writes to it. The fixture
    // declares its log before the factory and the test bodies' objects live shorter still, which
    // keeps that order.
    Log& _log;
};

/// Logs each creation ("by id 5 EQ", "by name Comp Dyn") and makes a logging block.
class LoggingFactory : public OV4::DeviceAbstractionFactory {
public:
    explicit LoggingFactory(Log& log) : _log(log) {}
    OV4::DeviceAbstraction* CreateDeviceAbstraction(unsigned int typeId, unsigned int id, KivString name,
                                                    OV4::DeviceAbstractionDefinition* definition) override {
        // Logs the type id, not the block's own id: a definition (4, 5, "EQ") gives "by id 5 EQ".
        // That way the log shows which of the two overloads the structure chose and with what
        // type.
        _log.push_back("by id " + std::to_string(typeId) + " " + name);
        return new LoggingDA(id, name, _type, definition, _log);
    }
    OV4::DeviceAbstraction* CreateDeviceAbstraction(KivString const& typeName, unsigned int id,
                                                    KivString name,
                                                    OV4::DeviceAbstractionDefinition* definition) override {
        _log.push_back("by name " + typeName + " " + name);
        return new LoggingDA(id, name, _type, definition, _log);
    }

private:
    Log& _log;
    // One interface serves every block made here, whatever type was asked for, so "Dyn" gets the
    // same one as "EQ". Tests must therefore tell blocks apart by name or id and not by type.
    OV4::DeviceAbstractionInterface _type{5, "EQ"};
};

/// An object inside a test device, so that its own init runs its structure copy.
class Host : public KivObject {
public:
    // The device is a member and is constructed after the KivObject base, so the factory can be
    // set on it only in the body. Host::init takes no factory argument; the blocks logged by the
    // reinit test show that it reaches this one through the device.
    Host(OV4::KivObjectStructureBase const& structure, OV4::DeviceAbstractionFactory& factory)
        : KivObject(5, 12, "host", structure) {
        device.setDeviceAbstractionFactory(&factory);
    }
    OV4::Device* getDevice() override { return &device; }
    OV4::Device device{7, 0, 0, "Unit"};
};

// The second argument, 1500, is the key by which a port finds the SV with findSV(1500); it is the
// same for all SVs made here. The last one, 100, is the value an SV starts with when the settings
// give none. The returned definition belongs to the member it is added to.
OV4::SVDefinition<unsigned short>* gain(unsigned short id = 1, KivString const& name = "Gain",
                                        KivString const& alias = "") {
    return new OV4::SVDefinition<unsigned short>(id, 1500, name, alias, 0x10000, 7, 10, 1000, 100);
}

// The rule gives instance i (from 0) an offset of start + i * delta, which is added to the ids of
// the members inside. With the default (10, 20), a gain with id 1 becomes 11, 31 and 51 in three
// instances, and an attribute with id 4 becomes 14 and 34 in two. Names count from 1, so id 31 is
// "Chan_2_Gain".
MemberGroup* channels(unsigned int count, StartDelta svRule = StartDelta(10, 20)) {
    return new MemberGroup(OV4::GROUP_CHANNEL, 1, "Chan", count, svRule, StartDelta(), StartDelta(),
                           StartDelta());
}

/// The SV's or attribute's own form, as hex.
template <class Item>
std::string formOf(Item const& item) {
    // Version 9 matches the streams the framing tests write, so the result can be appended to an
    // expected frame and compared byte for byte.
    VersionedStream out(9);
    item.serialize(out);
    return hexOf(out.getBytes());
}

/// Each framing followed by `body` is refused by `read` with the message, after `consumed` bytes.
template <class Read>
void expectRefused(std::vector<std::string> const& framings, std::string const& body, Read read,
                   std::string const& message, unsigned int consumed) {
    // Each framing gets its own stream, so the read counter starts at zero and tells how far the
    // reader went before it gave up. A counter that stops at the end of the ids proves that the
    // body was left untouched.
    for (std::string const& framing : framings) {
        VersionedStream in(9);
        structuretest::fill(in, framing + body);
        // The delete covers a read that succeeds against expectation: the object is freed and the
        // empty message then fails the comparison.
        EXPECT_EQ(messageOf([&] { delete read(in); }), message) << framing;
        EXPECT_EQ(in.getReadCounter(), consumed) << framing;
    }
}

// Works for an SV that exists; the result of findSV is dereferenced without a check.
double valueOf(KivObject& object, unsigned short svId) {
    return object.findSV(svId, Admin)->getValueAsKivValue(Admin, false).toDouble();
}

// Every test gets a fresh log, factory and map of existing blocks, with the control law factory
// started before it and shut down after it. Objects local to a test body are destroyed before any
// of these.
class ObjectStructureTest : public testing::Test {
protected:
    ObjectStructureTest() {
        OV4::registerTypedObjectCreators();
        OV4::ControlLawFactory::startup();
    }
    ~ObjectStructureTest() override { OV4::ControlLawFactory::shutdown(); }

    /// Binds the structure to the owner with the settings, the test's factory and existing DAs.
    void init(KivObjectStructure& structure, KivObject& owner, KivObjectSettings const& settings = {},
              bool withFactory = true) {
        // The owner's local address is half of the key for existing blocks; the other half is the
        // block's id. A test that fills the map must build its keys from the same owner, or the
        // structure won't find the block.
        structure.init(&owner, withFactory ? &factory : nullptr, owner.getLocalAddress(), settings, existing);
    }

    // Declared before the factory, which keeps a reference to it, and so destroyed after it.
    Log log;
    LoggingFactory factory{log};
    // Maps to plain pointers. The test that fills it keeps ownership of the block.
    ExistingDAs existing;
};

// --- init ---

TEST_F(ObjectStructureTest, FailureCarriesEachContainersDebugInfoAndForgetsTheCallersData) {
    PeekStructure structure;
    structure.setDebugInfo("S");
    // The action throws from the innermost level, so the failure has to leave the member, the
    // group and the structure in turn, and each adds its own debug info on the way out. That gives
    // "boom", then D, G and S.
    auto* group =
        with(channels(1), {new ActionMember([](KivObjectStructure&) { throw OV4::OV4Exception("boom"); })});
    group->setDebugInfo("G");
    group->getChildren()[0]->setDebugInfo("D");
    structure.addMember(group);
    KivObject owner(12);
    {
        // The settings end with this block, before the structure is asked what it still holds. A
        // pointer kept past init would then refer to a destroyed object.
        KivObjectSettings settings;
        EXPECT_EQ(messageOf([&] { init(structure, owner, settings); }), "boom\nD\nG\nS");
    }
    // The failed init drops the borrowed data but keeps the binding to the owner.
    EXPECT_FALSE(structure.holdsCallersData());
    EXPECT_EQ(structure.getParentObject(), &owner);

    PeekStructure fine;
    init(fine, owner);
    EXPECT_FALSE(fine.holdsCallersData());
}

TEST_F(ObjectStructureTest, ExpansionBudgetStopsAHugeGroupWithTheDebugInfos) {
    // The limit is static and shared by all structures, so it has to be put back before the test
    // ends or later tests would run with 1000. It is restored before the expectations for that
    // reason.
    OV4::StructureBudget::setLimit(1000);
    KivObjectStructure structure;
    structure.setDebugInfo("S");
    // Expanding four billion instances would not end in useful time or memory, so the budget has
    // to be taken from while expanding and not checked afterwards. The rule (0, 1) with id 0
    // numbers the SVs 0, 1, 2 and so on, which makes SV 0 the first one made.
    auto* group = with(channels(4000000000u, StartDelta(0, 1)), {gain(0)});
    group->setDebugInfo("G");
    structure.addMember(group);
    KivObject owner(12);
    std::string message = messageOf([&] { init(structure, owner); });
    OV4::StructureBudget::setLimit(1000000);
    // rfind with position 0 tests for a prefix. Only the start and the end of the message are
    // compared, which leaves room for further lines between them.
    EXPECT_EQ(message.rfind("Expansion limit exceeded\n", 0), 0u) << message;
    EXPECT_EQ(message.substr(message.size() - 4), "\nG\nS") << message;
    // The object keeps what was made before the limit.
    EXPECT_TRUE(owner.hasSV(0, Admin));
}

TEST_F(ObjectStructureTest, InitsNestedThroughChildObjectsStopPastAHundredLevels) {
    // A class that contains itself: each expansion builds and initialises another copy.
    int depth = 0;
    // The lambda refers to itself through the std::function, which must therefore outlive every
    // structure holding a copy of it. The structures inside are locals of each call and unwind
    // with the exception.
    std::function<void(KivObjectStructure&)> nest = [&](KivObjectStructure&) {
        ++depth;
        KivObjectStructure inner;
        inner.addMember(new ActionMember(nest));
        KivObject child(12);
        init(inner, child);
    };
    KivObjectStructure structure;
    structure.addMember(new ActionMember(nest));
    KivObject owner(12);
    std::string message = messageOf([&] { init(structure, owner); });
    EXPECT_EQ(message.rfind("Expansion limit exceeded", 0), 0u) << message;
    // The outermost init and a hundred nested ones each run their action, which makes 101. The
    // next init is refused before it expands its member, so depth is not raised again.
    EXPECT_EQ(depth, 101);
    // Nested inits share the outermost one's budget: each level's group instance takes from it.
    depth = 0;
    // The same recursion, but each level now expands a group of one instance, and that instance
    // counts against the budget.
    std::function<void(KivObjectStructure&)> nestInGroup = [&](KivObjectStructure&) {
        ++depth;
        KivObjectStructure inner;
        inner.addMember(with(channels(1), {new ActionMember(nestInGroup)}));
        KivObject child(12);
        init(inner, child);
    };
    // Small enough for the budget to stop the recursion before the nesting rule does. If each
    // nested init started with a fresh budget of 20, the recursion would go on to 101 and the
    // check on depth would fail.
    OV4::StructureBudget::setLimit(20);
    KivObjectStructure grouped;
    grouped.addMember(with(channels(1), {new ActionMember(nestInGroup)}));
    message = messageOf([&] { init(grouped, owner); });
    OV4::StructureBudget::setLimit(1000000);
    EXPECT_EQ(message.rfind("Expansion limit exceeded", 0), 0u) << message;
    EXPECT_LT(depth, 20);
    // The count is back to zero: a fresh init works.
    KivObjectStructure plain;
    // Both failures above left many nested inits by exception. If the nesting count were not
    // lowered on that path, this single init would be refused too.
    plain.addMember(gain());
    KivObject other(12);
    init(plain, other);
    EXPECT_TRUE(other.hasSV(1, Admin));
}

TEST_F(ObjectStructureTest, InitNumbersDefinitionsFromOneAndTheOwnerIsTheParentContext) {
    KivObjectStructure structure;
    structure.addMember(gain());
    structure.addMember(new OV4::AttributeDefinition<unsigned short>(3, "Level", 0, 100, 50));
    // Before init there is no owner, and asking for one throws instead of returning null.
    EXPECT_EQ(messageOf([&] { structure.getParentObject(); }), "PO parent not set.");
    KivObject owner(12);
    init(structure, owner);
    EXPECT_EQ(structure.getParentContext(), &owner);
    EXPECT_EQ(structure.getParentObject(), &owner);
    // Numbers follow the order in which the members were added: the SV definition is 1 and the
    // attribute definition 2. The number after the last gives null. These are the numbers the
    // stream forms use to name a definition.
    ASSERT_NE(structure.getDefinition(1), nullptr);
    EXPECT_EQ(structure.getDefinition(1), structure.getChildren()[0]);
    EXPECT_EQ(structure.getDefinition(2), structure.getChildren()[1]);
    EXPECT_EQ(structure.getDefinition(3), nullptr);
}

TEST_F(ObjectStructureTest, ARefusedMemberIsFreedAndTheFailurePassesOn) {
    OV4::DeviceAbstractionDefinition eq(4, 5, "EQ");
    // Opens and closes block 4 properly, then opens the same id again. The duplicate is refused at
    // the third call, by which time the object already holds the first block.
    auto twoDAs = [&](KivObjectStructure& s) {
        s.onDA(true, 4, "EQ", &eq);
        s.onDA(false, 4, "EQ", &eq);
        s.onDA(true, 4, "EQ", &eq);
    };
    struct Case {
        char const* what;
        std::function<void(KivObjectStructure&)> build;
        std::string message;
    };
    const Case cases[] = {
        {"SV",
         [](KivObjectStructure& s) {
             // The names differ on purpose, so the id alone must cause the refusal.
             s.addMember(gain(1, "A"));
             s.addMember(gain(1, "B"));
         },
         "SV already exists. SV id = 1"},
        {"attribute",
         [](KivObjectStructure& s) {
             s.addMember(new OV4::AttributeDefinition<unsigned short>(3, "A", 0, 1, 0));
             s.addMember(new OV4::AttributeDefinition<unsigned short>(3, "B", 0, 1, 0));
         },
         "Duplicate attribute found. Attrib id = 3"},
        {"DA", [&](KivObjectStructure& s) { s.addMember(new ActionMember(twoDAs)); },
         "Duplicate device abstraction. Id = 4"},
    };
    for (auto const& c : cases) {
        KivObjectStructure structure;
        c.build(structure);
        KivObject owner(12);
        // Compares just the start, since debug info may follow the message. The expectations cover
        // the failure itself; that the refused item was freed shows up when the test runs under a
        // memory checker.
        EXPECT_EQ(messageOf([&] { init(structure, owner); }).rfind(c.message, 0), 0u) << c.what;
    }
}

// --- SVs ---

TEST_F(ObjectStructureTest, SVsAreNamedAliasedAndPositionedByTheirGroups) {
    KivObjectStructure structure;
    // Outside a group, id and name are taken as they stand. "G" is an alias, a second name that
    // leads to the same id.
    structure.addMember(gain(1, "Gain", "G"));
    structure.addMember(gain(2, "Trim"));
    structure.addMember(with(channels(2), {gain(1, "Pan")}));
    KivObject owner(12);
    init(structure, owner);

    EXPECT_EQ(owner.findSV("Gain", Admin, true), 1);
    EXPECT_EQ(owner.findSV("G", Admin, true), 1);
    EXPECT_EQ(owner.findSV("Trim", Admin, true), 2);
    // Trim was made with an empty alias. That must not be entered as a name, or an empty text
    // would find an SV.
    EXPECT_FALSE(owner.hasSV("", Admin, true));
    // Inside the group the id is 10 + 20 * i + 1, so 11 and 31. Without dynamic names the parts
    // are joined by underscores, with the instance counted from 1.
    EXPECT_EQ(owner.findSV("Chan_1_Pan", Admin, true), 11);
    EXPECT_EQ(owner.findSV("Chan_2_Pan", Admin, true), 31);
    // The channel counts from 0 while the name counts from 1: "Chan_1_Pan" is on channel 0. With
    // no group for bands around the SV, the band stays 0.
    EXPECT_EQ(owner.findSV(11, Admin)->channel, 0u);
    EXPECT_EQ(owner.findSV(31, Admin)->channel, 1u);
    EXPECT_EQ(owner.findSV(31, Admin)->band, 0u);
    EXPECT_FALSE(structure.insideSV());
}

TEST_F(ObjectStructureTest, EnumMembersReachTheSVAndOnceTheDefinition) {
    // The two ways to give enum texts: as members of the definition, collected during expansion,
    // and set on the definition directly.
    auto* listed = gain(1, "Mode");
    listed->addMember(new OV4::EnumDefinition("Lo", false));
    listed->addMember(new OV4::EnumDefinition("Hi", false));
    auto* own = gain(2, "Shape");
    own->setEnums({"A", "B"});
    KivObjectStructure structure;
    structure.addMember(listed);
    structure.addMember(own);
    const std::vector<KivString> loHi{"Lo", "Hi"};

    KivObject first(12);
    init(structure, first);
    EXPECT_EQ(first.findSV(1, Admin)->getEnums(), loHi);
    EXPECT_TRUE(listed->areEnumsSet());
    EXPECT_EQ(listed->getEnums(), loHi);
    // Own texts and no enum members: the SV answers the definition's texts.
    EXPECT_EQ(first.findSV(2, Admin)->getEnums(), (std::vector<KivString>{"A", "B"}));

    // A second object from the same tree gets the same texts; the definition keeps its copy.
    KivObject second(12);
    // Expanding the same tree again must not append to the definition's texts, which would leave
    // it with Lo, Hi, Lo, Hi.
    init(structure, second);
    EXPECT_EQ(second.findSV(1, Admin)->getEnums(), loHi);
    EXPECT_EQ(listed->getEnums(), loHi);
}

TEST_F(ObjectStructureTest, InitialValuesComeFromTheSettingsByIdBeforeName) {
    struct Case {
        char const* what;
        bool byId;
        bool byName;
        double expected;
    };
    const Case cases[] = {{"both", true, true, 300},
                          {"name", false, true, 200},
                          {"id", true, false, 300},
                          {"none", false, false, 100}};
    for (auto const& c : cases) {
        KivObjectStructure structure;
        structure.addMember(gain());
        KivObjectSettings settings;
        // The values are typed as unsigned short, like the SV they are meant for. In the "both"
        // case id 1 offers 300 and the name offers 200, and 300 wins; with neither, the
        // definition's own 100 stays.
        if (c.byId) settings.addSVValue(1, KivValue(static_cast<unsigned short>(300)));
        if (c.byName) settings.addSVValue(KivString("Gain"), KivValue(static_cast<unsigned short>(200)));
        KivObject owner(12);
        init(structure, owner, settings);
        EXPECT_EQ(valueOf(owner, 1), c.expected) << c.what;
    }
}

// --- Device abstractions ---

TEST_F(ObjectStructureTest, DAsAreMadeByTypeIdOrNameWithTheSettingsPropertiesAndInitialisedAtTheEnd) {
    OV4::DeviceAbstractionDefinition byId(4, 5, "EQ");
    OV4::DeviceAbstractionDefinition byName(6, "Comp", "Dyn");
    KivObjectStructure structure;
    structure.addMember(new ActionMember([&](KivObjectStructure& s) {
        KivValue q(2.5);
        // The pair of onDA calls brackets a block: true opens it, false closes it. Between them
        // insideDA() holds and a property instance goes to the block instead of the object. The
        // ids, names and definition must be the same in both calls.
        s.onDA(true, 4, "EQ", &byId);
        EXPECT_TRUE(s.insideDA());
        s.onPropertyInstance("Q", q, nullptr);
        s.onDA(false, 4, "EQ", &byId);
        EXPECT_FALSE(s.insideDA());
        s.onDA(true, 6, "Dyn", &byName);
        s.onDA(false, 6, "Dyn", &byName);
    }));
    KivObjectSettings settings;
    // Settings find a block by its name, not by its id.
    settings.addDAProperties("EQ", {{"Bands", KivValue(8)}});
    KivObject owner(12);
    init(structure, owner, settings);

    // The options entry of EQ comes before the creation of Dyn, so optionsInit belongs to the
    // closing call and not to the end of the whole init. The first definition carries type id 5
    // and the second the type name "Comp", which selects the factory overload.
    EXPECT_EQ(log, (Log{"by id 5 EQ", "options EQ", "by name Comp Dyn", "options Dyn"}));
    OV4::DeviceAbstraction* eq = owner.findDeviceAbstraction(4);
    EXPECT_EQ(eq->getParentObject(), &owner);
    // Bands came from the settings and Q from the member inside the block; the one doesn't
    // displace the other.
    EXPECT_EQ(eq->getProperty("Bands", KivValue()).toDouble(), 8);
    EXPECT_EQ(eq->getProperty("Q", KivValue()).toDouble(), 2.5);
    EXPECT_EQ(owner.findDeviceAbstractionId("Dyn"), 6u);
    // The object owns both; the sanitizer sees them freed with it.
}

TEST_F(ObjectStructureTest, AnExistingDAIsReusedWithoutTheFactoryAndNotOwned) {
    OV4::DeviceAbstractionInterface type(5, "EQ");
    // On the stack, so an owner that tried to delete it would be caught at once. Its name and its
    // Old property differ from what the definition and settings give, to show that both are
    // replaced.
    LoggingDA kept(4, "old", type, nullptr, log);
    kept.setInstanceProperty("Old", KivValue(1));
    OV4::DeviceAbstractionDefinition definition(4, 5, "EQ");
    KivObjectStructure structure;
    structure.addMember(new ActionMember([&](KivObjectStructure& s) {
        s.onDA(true, 4, "EQ", &definition);
        s.onDA(false, 4, "EQ", &definition);
    }));
    KivObjectSettings settings;
    settings.addDAProperties("EQ", {{"New", KivValue(2)}});
    {
        KivObject owner(12);
        // The key is the owner's address together with the block id 4 that onDA passes. It has to
        // be in the map before init runs.
        existing[OV4::LocalDeviceAbstractionAddress(owner.getLocalAddress(), 4)] = &kept;
        init(structure, owner, settings);
        EXPECT_EQ(owner.findDeviceAbstraction(4), &kept);
        EXPECT_EQ(kept.getParentObject(), &owner);
        // The block outlives the owner, so its parent pointer is cleared before the owner is
        // destroyed.
        kept.setParentPO(nullptr);
    }
    // Deleting the owner left it alone.
    EXPECT_EQ(kept.getName(), "EQ");
    EXPECT_EQ(kept.getProperty("New", KivValue()).toDouble(), 2);
    EXPECT_EQ(kept.getProperty("Old", KivValue(-1)).toDouble(), -1);
    // No "by id" entry means that the factory was not asked. The options entry carries the new
    // name, so the rename came before optionsInit, and a reused block is initialised like a new
    // one.
    EXPECT_EQ(log, (Log{"options EQ"}));
}

TEST_F(ObjectStructureTest, WithoutFactoryOrExistingDANothingIsMade) {
    OV4::DeviceAbstractionDefinition definition(4, 5, "EQ");
    KivObjectStructure structure;
    structure.addMember(new ActionMember([&](KivObjectStructure& s) {
        KivValue q(2.5);
        s.onDA(true, 4, "EQ", &definition);
        // With no block made, this property has no target. It must be dropped and not fall through
        // to the object, which the check on the owner's Q confirms.
        s.onPropertyInstance("Q", q, nullptr);
        s.onDA(false, 4, "EQ", &definition);
    }));
    KivObject owner(12);
    init(structure, owner, {}, false);
    EXPECT_FALSE(owner.hasDeviceAbstraction(4u));
    EXPECT_EQ(owner.getProperty("Q", KivValue(-1)).toDouble(), -1);
    EXPECT_TRUE(log.empty());
}

TEST_F(ObjectStructureTest, DAReferencesFindTheNearestAncestorsDA) {
    OV4::DeviceAbstractionInterface type(5, "EQ");
    KivObject parent(1, 12, "parent", KivObjectStructure());
    // The last argument hands ownership to the parent. The child later refers to the same block
    // under id 9 without owning it.
    parent.addDeviceAbstractionReference(3, new OV4::DeviceAbstraction(3, "Comp", type, nullptr), true);
    auto* child = new KivObject(2, 12, "child", KivObjectStructure());
    parent.addChildPO(child);
    KivObjectStructure structure;
    structure.addMember(new ActionMember([](KivObjectStructure& s) {
        // Looks for a block named "Comp" in the ancestors and enters it in the child under the new
        // id 9. A name that is found nowhere, as in the next call, adds nothing and raises no
        // error.
        s.onCCReference(9, "Ref", "Comp", nullptr);
        s.onCCReference(10, "Gone", "Missing", nullptr);
    }));
    init(structure, *child);
    EXPECT_EQ(child->findDeviceAbstraction(9), parent.findDeviceAbstraction(3));
    EXPECT_FALSE(child->hasDeviceAbstraction(10u));
    // Deleting the parent deletes the child first; the DA is freed once, by the parent.
}

TEST_F(ObjectStructureTest, ReinitMakesTheObjectsDAsAfresh) {
    // A structure whose copies keep the action, so the object's own copy makes the DA.
    class DAStructure : public KivObjectStructure {
    public:
        // The definition is held by reference and must outlive this structure and its clones, so
        // the test declares it before the host.
        explicit DAStructure(OV4::DeviceAbstractionDefinition& definition) : _definition(definition) {
            addMember(new ActionMember([&definition](KivObjectStructure& s) {
                s.onDA(true, 4, "EQ", &definition);
                s.onDA(false, 4, "EQ", &definition);
            }));
        }
        // Builds a new tree through the constructor instead of copying the old one, so the clone
        // gets its own ActionMember with the same definition.
        KivObjectStructure* clone() const override { return new DAStructure(_definition); }

    private:
        OV4::DeviceAbstractionDefinition& _definition;
    };
    OV4::DeviceAbstractionDefinition definition(4, 5, "EQ");
    Host host(DAStructure(definition), factory);
    // Reinit reports the removal on standard output. The captured text is evidence that the old
    // block was deleted, which the object's final state could not show.
    testing::internal::CaptureStdout();
    host.init(KivObjectSettings());
    host.reinit();
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Deleting da"), std::string::npos) << output;
    EXPECT_EQ(host.findDeviceAbstractionId("EQ"), 4u);
    EXPECT_EQ(host.findDeviceAbstraction(4)->getParentObject(), &host);
    // The second pair of entries shows that the block was made anew through the factory, not kept
    // and initialised again.
    EXPECT_EQ(log, (Log{"by id 5 EQ", "options EQ", "by id 5 EQ", "options EQ"}));
}

// --- Attributes and property instances ---

TEST_F(ObjectStructureTest, AttributesTakeExpandedIdsNamesSettingsEnumsAndProperties) {
    auto* level = new OV4::AttributeDefinition<unsigned short>(4, "Level", 0, 100, 50);
    level->addMember(new OV4::EnumDefinition("X", false));
    // Placed between the two enum members to show that a property among them neither breaks the
    // list nor shifts its order: Y still ends up at index 1.
    level->addMember(new ActionMember([](KivObjectStructure& s) {
        EXPECT_TRUE(s.insideAttribute());
        KivValue unit(KivString("dB"));
        s.onPropertyInstance("Unit", unit, nullptr);
    }));
    level->addMember(new OV4::EnumDefinition("Y", false));
    KivObjectStructure structure;
    structure.addMember(with(channels(2), {level}));
    structure.addMember(new ActionMember([](KivObjectStructure& s) {
        KivValue color(7);
        s.onPropertyInstance("Color", color, nullptr);
    }));
    KivObjectSettings settings;
    // Attribute settings use the expanded id: 10 + 20 * 1 + 4 = 34, the second instance. The
    // first, 14, keeps the definition's 50.
    settings.addAttributeValue(34, KivValue(static_cast<unsigned short>(70)));
    KivObject owner(12);
    init(structure, owner, settings);

    OV4::AttributeBase* first = owner.findAttribute(14);
    OV4::AttributeBase* second = owner.findAttribute(34);
    EXPECT_EQ(first->getName(), "Chan_1_Level");
    EXPECT_EQ(second->getName(), "Chan_2_Level");
    EXPECT_EQ(first->getValueAsDouble(), 50);
    EXPECT_EQ(second->getValueAsDouble(), 70);
    ASSERT_EQ(second->getNumEnums(), 2u);
    EXPECT_EQ(second->getEnum(1), "Y");
    EXPECT_EQ(second->getProperty("Unit", KivValue()).toString(), "dB");
    // Unit was given inside the attribute and must stay there, while Color, given outside, reaches
    // the object.
    EXPECT_EQ(owner.getProperty("Unit", KivValue(-1)).toDouble(), -1);
    EXPECT_EQ(owner.getProperty("Color", KivValue()).toDouble(), 7);
    EXPECT_FALSE(structure.insideAttribute());
}

// --- Ports and layouts ---

/// A member that gives the port or object it sits in the property `name` = `value`.
ActionMember* property(char const* name, char const* value) {
    // Captures the two pointers and not the texts, so the arguments must outlive the expansion.
    // String literals do.
    return new ActionMember([name, value](KivObjectStructure& s) {
        // The braces matter: with parentheses this would declare a function named v that takes a
        // KivString.
        KivValue v{KivString(value)};
        s.onPropertyInstance(name, v, nullptr);
    });
}

TEST_F(ObjectStructureTest, PortMembersAddPortsWithTheirSVsAndProperties) {
    std::vector<std::pair<bool, bool>> insidePorts;  // (input, output) as members inside see them
    // Makes a new member on each call, since each one is owned by the place it is added to. The
    // results go to insidePorts in expansion order.
    auto where = [&insidePorts] {
        return new ActionMember([&insidePorts](KivObjectStructure& s) {
            insidePorts.emplace_back(s.insideInputPort(), s.insideOutputPort());
        });
    };
    KivObjectStructure structure;
    structure.addMember(with(channels(2), {with(new OV4::InputDefinition("In", 3),
                                                {gain(1, "InGain"), property("Side", "L"), where()})}));
    structure.addMember(
        with(new OV4::OutputDefinition("Out", 2), {gain(2, "OutGain"), property("Side", "R"), where()}));
    structure.addMember(property("Colour", "red"));
    structure.addMember(where());
    KivObject owner(12);
    init(structure, owner);
    // The member in the grouped input is expanded once per instance and so gives two entries. The
    // last entry shows that the port state is cleared once a port ends.
    EXPECT_EQ(insidePorts, (std::vector<std::pair<bool, bool>>{
                               {true, false}, {true, false}, {false, true}, {false, false}}));

    auto& inputs = owner.getInputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].getName(), "Chan_1_In");
    EXPECT_EQ(inputs[1].getName(), "Chan_2_In");
    EXPECT_EQ(inputs[1].getSupportedTypes(), 3u);
    // The port is asked with the key 1500 that gain() gives its SVs and answers the expanded SV
    // id. Both inputs hold an SV with this key, so the answers 11 and 31 show that each port has
    // just its own.
    EXPECT_EQ(inputs[0].findSV(1500), 11);
    EXPECT_EQ(inputs[1].findSV(1500), 31);
    EXPECT_EQ(inputs[1].getProperty("Side", KivValue()).toString(), "L");
    ASSERT_NE(inputs[0].getDefinition(), nullptr);
    EXPECT_EQ(inputs[0].getDefinition()->getMemberType(), 8u);
    auto& outputs = owner.getOutputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].findSV(1500), 2);
    EXPECT_EQ(outputs[0].getProperty("Side", KivValue()).toString(), "R");
    EXPECT_EQ(owner.getProperty("Colour", KivValue()).toString(), "red");
    EXPECT_EQ(owner.getProperty("Side", KivValue(-1)).toDouble(), -1);
}

TEST_F(ObjectStructureTest, ALayoutMemberHandsItsLayoutOverAtItsEndWithTheGroupsIndexOffsets) {
    // Declared before the layout members because one of their actions refers to it.
    KivObject owner(12);
    // The last two rules offset the layout indices: x = 3 + i and y = 5 + 2 * i. The element's own
    // (0, 0) becomes (3, 5) in the first instance and (4, 7) in the second.
    auto* group = with(new MemberGroup(OV4::GROUP_CHANNEL, 1, "Chan", 2, StartDelta(), StartDelta(),
                                       StartDelta(3, 1), StartDelta(5, 2)),
                       {new OV4::LayoutDADefinition("Eq", "P", "Q", 0, 0)});
    auto* layout =
        with(new OV4::LayoutDefinition(OV4::LAYOUT_AUTO),
             {new OV4::FromInputDefinition("In", 1), group,
              new ActionMember([&owner](KivObjectStructure&) { EXPECT_TRUE(owner.getWiring().empty()); }),
              new OV4::ToOutputDefinition("Out", 1), new OV4::ToDADefinition("Eq", "P", 0)});
    KivObjectStructure structure;
    structure.addMember(layout);
    init(structure, owner);

    ASSERT_EQ(owner.getWiring().size(), 1u);
    OV4::DALayout const& made = owner.getWiring()[0];
    EXPECT_EQ(made.getType(), 1u);
    std::string elements;
    for (auto const& e : made.getElements())
        elements += e.getName() + " " + std::to_string(e.getMemberType()) + " (" +
                    std::to_string(e.getIndex().x) + "," + std::to_string(e.getIndex().y) + "); ";
    // Elements after the group are back at (0, 0), so the group's offsets end with it, and the
    // order is that of expansion. The prefix is applied to the element in the group, while the
    // last Eq keeps its plain name.
    EXPECT_EQ(elements, "In 11 (0,0); Chan_1_Eq 13 (3,5); Chan_2_Eq 13 (4,7); Out 12 (0,0); Eq 14 (0,0); ");
}

TEST_F(ObjectStructureTest, ReinitRebuildsPortsAndLayoutsOnce) {
    KivObjectStructure structure;
    structure.addMember(with(new OV4::InputDefinition("In", 3), {gain(1, "InGain")}));
    structure.addMember(new OV4::OutputDefinition("Out", 3));
    structure.addMember(with(new OV4::LayoutDefinition(OV4::LAYOUT_SINGLE_PATH),
                             {new OV4::FromInputDefinition("In", 1), new OV4::ToOutputDefinition("Out", 1)}));
    Host host(structure, factory);
    host.init(KivObjectSettings());
    // Added by hand and not part of the structure, so reinit has nothing to rebuild it from, and
    // it must be gone afterwards.
    host.addWire(OV4::Wire("", "In", false, "", "Out", true));
    testing::internal::CaptureStdout();
    host.reinit();
    testing::internal::GetCapturedStdout();
    // One of each, not two: reinit has to clear the ports and layouts before it expands the tree
    // again.
    EXPECT_EQ(host.getInputs().size(), 1u);
    EXPECT_EQ(host.getInputs()[0].findSV(1500), 1);
    EXPECT_EQ(host.getOutputs().size(), 1u);
    EXPECT_EQ(host.getWiring().size(), 1u);
    EXPECT_TRUE(host.getWires().empty());
}

TEST_F(ObjectStructureTest, ABindingMemberBindsItsSVToTheParameterElement) {
    // Declared before the owner, which owns the block made from it, so that it outlives the block.
    OV4::DeviceAbstractionInterface plain(0, "plain");
    KivObject owner(12);
    KivObjectStructure structure;
    structure.addMember(gain(1, "Gain"));
    // Expanded after the gain and before the binding, so that both the SV and the block's
    // parameter exist when the binding looks them up by name.
    structure.addMember(new ActionMember([&owner, &plain](KivObjectStructure&) {
        auto* da = new OV4::DeviceAbstraction(3, "EQ", plain, nullptr);
        // The elements start at -1, a value that the SV does not produce here, so an element the
        // binding left alone can be recognised.
        da->addParameter(new OV4::DAParameter<float>(1, "level", 0, 0, -1e6f, 1e6f, -1.f, 1, 4, "", ""));
        da->setParentPO(&owner);
        owner.addDeviceAbstractionReference(3, da, true);
    }));
    structure.addMember(
        new OV4::BindingDefinition("Gain", "EQ", "level", false, false, OV4::DAParameterIndex(0, 2), ""));
    init(structure, owner);

    ASSERT_EQ(owner.getBindings().size(), 1u);
    owner.findSV(1, Admin)->setValueFromUnits(5, Admin, true);
    double const units = owner.findSV(1, Admin)->getValueAsUnits(Admin, false);
    OV4::DAParameterBase& level = owner.findDeviceAbstraction(3)->getParameterBase(1);
    // The value is compared with what the SV reads back, not with the 5 that was set, so rounding
    // in the SV does not matter. The cast is needed because the parameter stores floats. The
    // neighbouring element keeps its -1, so the binding touches one element.
    EXPECT_EQ(level.getValueAsDouble(OV4::DAParameterIndex(0, 2)), static_cast<float>(units));
    EXPECT_EQ(level.getValueAsDouble(OV4::DAParameterIndex(0, 1)), -1.0);
}

// --- Dynamic SV names ---

class DynamicNamesTest : public ObjectStructureTest {
protected:
    DynamicNamesTest() {
        auto* group = with(channels(3), {gain()});
        // The two strings replace the underscores of the usual names, which gives "Chan 2 Gain".
        // Ids are 11, 31 and 51 for the three instances.
        group->setSpaceString(" ");
        group->setDelimiterString(" ");
        structure.addMember(group);
        structure.setUseDynamicSvNames(true);
    }
    KivObjectStructure structure;
};

TEST_F(DynamicNamesTest, SVsAreNamedFromTheirIdsAndNamesDecodeBack) {
    // Unbound, names decode without asking an owner; finding one needs the owner.
    EXPECT_TRUE(structure.hasSV("Chan 2 Gain"));
    EXPECT_EQ(messageOf([&] { structure.findSV("Chan 2 Gain"); }), "PO parent not set.");

    // The host works on its own copy of the structure; the fixture's one stays unbound.
    Host host(structure, factory);
    host.init(KivObjectSettings());
    std::vector<unsigned short> ids;
    host.getSVIds(ids, Admin);
    EXPECT_EQ(ids, (std::vector<unsigned short>{11, 31, 51}));
    KivString name;
    host.getSVName(31, name);
    EXPECT_EQ(name, "Chan 2 Gain");
    EXPECT_EQ(host.findSV(31, Admin)->getName(), "Chan 2 Gain");
    EXPECT_EQ(host.findSV("Chan 2 Gain", Admin, true), 31);
    // Looking a name up accepts the underscore form as well, although the names generated use
    // spaces.
    EXPECT_EQ(host.findSV("Chan_2_Gain", Admin, true), 31);
    // The group has three instances, so number 4 lies outside the range and is refused instead of
    // being computed to id 71.
    EXPECT_EQ(messageOf([&] { host.findSV("Chan_4_Gain", Admin, true); }),
              "SV not found. SV name = Chan_4_Gain");
    EXPECT_TRUE(host.hasSV("Chan_3_Gain", Admin, true));
    EXPECT_FALSE(host.hasSV("Chan_3_Trim", Admin, true));
}

TEST_F(DynamicNamesTest, WithoutDynamicNamesNothingIsNamedOrDecoded) {
    structure.setUseDynamicSvNames(false);
    KivObject owner(12);
    init(structure, owner);
    KivString name = "kept";
    // With the flag off the argument is left as it was, not cleared.
    structure.generateSVName(31, name);
    EXPECT_EQ(name, "kept");
    EXPECT_FALSE(structure.hasSV("Chan_2_Gain"));
    // The structure is bound here, so the failure is about the name. The unbound one above fails
    // for lack of an owner.
    EXPECT_EQ(messageOf([&] { structure.findSV("Chan 2 Gain"); }), "SV not found. SV name = Chan 2 Gain");
}

// --- Stream forms ---

TEST_F(ObjectStructureTest, StructureFormIsTheMemberPartAndTheDynamicFlag) {
    KivObjectStructure empty;
    // The flag is the last byte of the form, so the expected text ends in 01 although the rest is
    // zero.
    empty.setUseDynamicSvNames(true);
    VersionedStream out(9);
    empty.serializeStructure(out);
    EXPECT_EQ(hexOf(out.getBytes()), "0000000000000000000000000000000001");

    KivObjectStructure structure;
    structure.addProperty("Kind", KivValue(3));
    structure.addMember(with(channels(2), {gain()}));
    structure.addMember(new OV4::AttributeDefinition<unsigned short>(3, "Level", 0, 100, 50));
    VersionedStream written(9);
    structure.serializeStructure(written);

    KivObjectStructure read;
    KivObject owner(12);
    // Reading also binds the structure and numbers its definitions, with no init needed.
    read.deserializeStructure(written, &owner);
    EXPECT_FALSE(read.useDynamicSvNames());
    EXPECT_EQ(read.getParentObject(), &owner);
    // Groups take no number: 1 is the gain inside the group and 2 the attribute after it.
    auto* definition = dynamic_cast<OV4::SVDefinitionBase*>(read.getDefinition(1));
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->getOwner(), &owner);
    EXPECT_NE(dynamic_cast<OV4::AttributeDefinitionBase*>(read.getDefinition(2)), nullptr);

    // Read over a structure that has a tree already, the tree read replaces it.
    KivObjectStructure over;
    over.addMember(gain(7, "Old"));
    VersionedStream same(9);
    // Reading has moved the counter of the first stream, but getBytes still gives the whole form,
    // so it can be copied for a second read.
    structuretest::fill(same, hexOf(written.getBytes()));
    over.deserializeStructure(same, &owner);
    VersionedStream fromOver(9);
    over.serializeStructure(fromOver);
    VersionedStream fromRead(9);
    read.serializeStructure(fromRead);
    // The old gain has left no trace: both structures write the same bytes. A tree that was added
    // to instead of replaced would have three children.
    EXPECT_EQ(fromOver.getBytes(), fromRead.getBytes());
    EXPECT_EQ(over.getChildren().size(), 2u);

    std::unique_ptr<KivObjectStructure> copy(structure.clone());
    VersionedStream again(9);
    copy->serializeStructure(again);
    EXPECT_EQ(again.getBytes(), written.getBytes());
    // A copy has the tree but no owner, so it must be bound before use.
    EXPECT_EQ(messageOf([&] { copy->getParentObject(); }), "PO parent not set.");
    std::unique_ptr<OV4::KivObjectStructureBase> base(structure.cloneStructure());
    VersionedStream third(9);
    base->serializeStructure(third);
    EXPECT_EQ(third.getBytes(), written.getBytes());
}

TEST_F(ObjectStructureTest, SVsAreFramedByTheirDefinition) {
    KivObjectStructure structure;
    // With the rule (3, 1) the one instance gets the SV id 3 + 0 + 1 = 4, different from the
    // definition number 1, so the two can't be confused in the frame.
    structure.addMember(with(channels(1, StartDelta(3, 1)), {gain()}));
    structure.addMember(new OV4::AttributeDefinition<unsigned short>(3, "Level", 0, 100, 50));
    KivObject owner(12);
    init(structure, owner);
    OV4::SVBase* sv = owner.findSV(4, Admin);
    // Unlike the default of 100, 640 can come back from the stream only if the value was really
    // read.
    sv->setValueFromKivValue(KivValue(static_cast<unsigned short>(640)), Admin, false);

    VersionedStream out(9);
    structure.serializeSV(out, *sv);
    std::string const body = formOf(*sv);
    // The frame is the four-byte definition number, then the two-byte SV id, then the SV's own
    // form. The reader needs the number first, to know which definition makes the SV.
    EXPECT_EQ(hexOf(out.getBytes()), "000000010004" + body);

    std::unique_ptr<OV4::SVBase> read(structure.deserializeSV(out));
    EXPECT_EQ(read->getId(), 4);
    EXPECT_EQ(&read->getDefinition(), &sv->getDefinition());
    EXPECT_EQ(read->getValueAsKivValue(Admin, false).toDouble(), 640);

    expectRefused(
        {"00000063 0004", "00000002 0004"}, body,
        [&](VersionedStream& in) { return structure.deserializeSV(in); },
        "Serialization error : SV definition not found.", 6);
}

TEST_F(ObjectStructureTest, AttributesAreFramedWithOrWithoutTheirDefinition) {
    KivObjectStructure structure;
    structure.addMember(gain());
    structure.addMember(new OV4::AttributeDefinition<unsigned short>(3, "Level", 0, 100, 50));
    structure.addMember(
        with(channels(2), {new OV4::AttributeDefinition<unsigned short>(1, "Mix", 0, 10, 5)}));
    KivObject owner(12);
    init(structure, owner);
    OV4::AttributeBase* level = owner.findAttribute(3);
    level->setValueFromDouble(42);

    VersionedStream out(9);
    structure.serializeAttribute(out, *level);
    std::string const body = formOf(*level);
    // The leading 01 says that a definition follows: number 2, since the gain is number 1, then
    // the attribute id 3 in two bytes.
    EXPECT_EQ(hexOf(out.getBytes()), "01000000020003" + body);
    std::unique_ptr<OV4::AttributeBase> read(structure.deserializeAttribute(out));
    EXPECT_EQ(read->getId(), 3);
    EXPECT_EQ(read->getValueAsDouble(), 42);
    EXPECT_EQ(read->getDefinition(), level->getDefinition());

    // Before version 9 no id follows the definition's; the body carries the id.
    OV4::AttributeBase* mix = owner.findAttribute(31);
    VersionedStream old(8);
    structuretest::fill(old, "01 00000003" + formOf(*mix));
    std::unique_ptr<OV4::AttributeBase> fromOld(structure.deserializeAttribute(old));
    EXPECT_EQ(fromOld->getId(), 31);
    EXPECT_EQ(fromOld->getValueAsDouble(), 5);
    // Everything but the body's property count, which version 8 does not read.
    EXPECT_EQ(old.getReadCounter(), old.getSize() - 4);

    // Made without a definition, so the frame can't refer to one.
    OV4::Attribute<KivString> plain(7, "Note", KivString(), KivString(), KivString("hi"), nullptr);
    VersionedStream standalone(9);
    structure.serializeAttribute(standalone, plain);
    VersionedStream typed(9);
    OV4::AttributeBase::serializeAttribute(typed, plain);
    // The leading 00 is followed by the form that the static function writes, from which the
    // attribute can be made with no structure to look in.
    EXPECT_EQ(hexOf(standalone.getBytes()), "00" + hexOf(typed.getBytes()));
    std::unique_ptr<OV4::AttributeBase> readPlain(structure.deserializeAttribute(standalone));
    EXPECT_EQ(readPlain->getValueAsString(), "hi");
    EXPECT_EQ(readPlain->getDefinition(), nullptr);

    expectRefused(
        {"01 00000063 0003", "01 00000001 0003"}, body,
        [&](VersionedStream& in) { return structure.deserializeAttribute(in); },
        "Serialization error : Attribute definition not found.", 5);
}

}  // namespace
