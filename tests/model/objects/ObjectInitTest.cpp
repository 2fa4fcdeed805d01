/*
 * Tests how a KivObject is built by init, rebuilt by reinit, announced by pushSVs and saved by
 * getObjectSettings. A plan says what the structure creates; copies of the structure refer to that
 * same plan, so a change to it takes effect at the next reinit. Objects and bindings write their
 * events to a shared log, which most tests clear after set-up and then compare as one line, so the
 * order of steps is checked too. Failures are compared by their message text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/ObjectOutput.h"
#include "model/objects/KivObjectSettings.h"
#include "model/objects/errors/NoDAFactoryException.h"
#include "model/objects/security/SecurityManager.h"
#include "model/sv/Attribute.h"
#include "model/sv/BadSVException.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/model/sv/SVTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using objtest::fakeFactory;
using objtest::Log;
using objtest::RecordingHandler;
using objtest::take;
using objtest::TestObject;
using objtest::TestRoot;
using testsupport::messageOf;

namespace {

KivValue text(const char* s) {
    return KivValue(KivString(s));
}

/// What a building structure creates, shared by all its copies, and what its init was given. The
/// test may change it between an init and a reinit.
struct InitPlan {
    // The settings and device abstractions are kept as addresses for identity checks. Many tests
    // pass a temporary KivObjectSettings, so the settings pointer must not be followed once init
    // has returned.
    struct Seen {
        KivObject* owner;
        DeviceAbstractionFactory* factory;
        LocalObjectAddress address;
        KivObjectSettings const* settings;
        Device::DeviceAbstractions const* deviceAbstractions;
    };

    explicit InitPlan(Log& log) : log(log) {
        sensor.flags = SVBase::FLAG_SENSOR;
        noInitialSet.flags = SVBase::FLAG_NO_INITIAL_SET;
    }
    // Compares the flags as a whole, not bit by bit: a combination of both flags would fall
    // through to the plain definition. SVs of the same kind share one definition object.
    svtest::FakeDefinition<float>& definitionFor(unsigned int flags) {
        if (flags == SVBase::FLAG_SENSOR) return sensor;
        if (flags == SVBase::FLAG_NO_INITIAL_SET) return noInitialSet;
        return plain;
    }

    Log& log;
    // As a map it is walked in ascending id order, so the SVs are created by id whatever order a
    // test lists them in.
    std::map<unsigned short, unsigned int> svs;  ///< SV id -> definition flags; SV n is named "SV<n>"
    bool attribute5 = false;                     ///< an Int attribute 5 "Level", -100..100
    KivString childName;                         ///< a child object of this name, when not empty
    // Needed only when childName is set; the structure then uses it without a null check.
    KivObject* vd = nullptr;                     ///< where the child's id is chosen
    std::vector<Seen> seen;
    // The third number is the value an SV has until something sets it: an untouched SV reads 1 in
    // the settings test.
    svtest::FakeDefinition<float> plain{0.f, 100.f, 1.f};
    svtest::FakeDefinition<float> sensor{0.f, 100.f, 1.f};
    svtest::FakeDefinition<float> noInitialSet{0.f, 100.f, 1.f};
};

/// Builds its owner from the plan as a real structure does: SVs with values from the settings by
/// id, else by name; attributes through the owner with the settings; a child with the first free id
/// after the owner's, initialised with empty settings.
class BuildingStructure : public objtest::FakeStructure {
public:
    explicit BuildingStructure(InitPlan& plan) : FakeStructure(plan.log, "building"), _plan(plan) {}

    // The object is handed a temporary structure and works with a clone, so the clone must refer
    // to the same plan for later changes by the test to reach it.
    KivObjectStructureBase* cloneStructure() const override { return new BuildingStructure(_plan); }
    void init(KivObject* owner, DeviceAbstractionFactory* factory, LocalObjectAddress const& address,
              KivObjectSettings const& settings, Device::DeviceAbstractions const& existing) override {
        // Recorded before anything is built, so an empty list proves that the structure was not
        // asked at all.
        _plan.seen.push_back({owner, factory, address, &settings, &existing});
        for (auto const& entry : _plan.svs) {
            auto& definition = _plan.definitionFor(entry.second);
            // The definition is shared, so this redirects it to the latest owner. A plan that
            // creates SVs therefore serves one object; a test that needs SVs in a second object
            // gives that one its own plan.
            definition.owner = owner;
            KivString const name = "SV" + std::to_string(entry.first);
            owner->addSV(std::make_unique<SV<float>>(entry.first, definition), name);
            KivValue value;
            // The name is asked only when the id has no value, so a value stored by id wins. This
            // is also how SV values return after a reinit, whose settings hold them by id.
            if (settings.findSVValue(entry.first, value) || settings.findSVValue(name, value))
                owner->findSV(entry.first, Admin)->setValueFromKivValue(value, Admin, false);
        }
        if (_plan.attribute5)
            owner->addAttribute(std::make_unique<Attribute<int>>(5, "Level", -100, 100, 0, nullptr),
                                settings);
        if (!_plan.childName.empty()) {
            // Starts just above the owner's id and steps over ids in use: for owner 1 the child
            // gets 2, or 3 if 2 is already taken.
            unsigned int id = owner->getObjectId() + 1;
            while (_plan.vd->hasProcessingObject(id, Admin)) ++id;
            // The pointer keeps the child until the owner has accepted it, so a refusal by
            // addChildPO deletes the child instead of leaking it.
            auto child = std::make_unique<TestObject>(id, _plan.childName, _plan.log);
            owner->addChildPO(child.get());
            // Ownership is given up before init runs; if init throws, the child belongs to its
            // parent alone and is not deleted twice.
            child.release()->init(KivObjectSettings());
        }
    }
    // Refuses each name it is asked for, so SV names are known here only through those passed to
    // addSV.
    unsigned short findSV(KivString const& name) override { throw BadSVException(name); }

private:
    InitPlan& _plan;
};

/// An object of class 12 built from a plan; logs "init <name>", "reinit <name>" and each SV change
/// it announces ("push <name> <id> <changed> <user>").
class InitPlanObject : public KivObject {
public:
    InitPlanObject(unsigned int id, KivString const& name, InitPlan& plan)
        : KivObject(id, 12, name, BuildingStructure(plan)), _log(plan.log) {}

    // Logs before calling the base, so a parent's line precedes those of children it sets up, and
    // the line appears even when the base init throws.
    void init(KivObjectSettings const& settings) override {
        _log.push_back("init " + getName());
        KivObject::init(settings);
    }
    void reinit() override {
        _log.push_back("reinit " + getName());
        KivObject::reinit();
    }
    // Logs first and then forwards, because the base call is what carries the change on to
    // listeners, which may rebuild this object meanwhile.
    void onSVChange(SVBase& sv, bool changed, GlobalAddress const& requester) override {
        _log.push_back("push " + getName() + " " + std::to_string(sv.getId()) + " " +
                       (changed ? "true" : "false") + " " + std::to_string(svtest::userOf(requester)));
        KivObject::onSVChange(sv, changed, requester);
    }

private:
    Log& _log;
};

/// A root (device 7, VD 1) with one plan object "Gain", id 1.
struct InitTree {
    // The factory must be set, since init of an object with a structure fails without one. The log
    // is cleared last, so a test sees none of the set-up events.
    InitTree() : root("VD", log), plan(log) {
        plan.vd = &root;
        root.device.setDeviceAbstractionFactory(fakeFactory());
        object = new InitPlanObject(1, "Gain", plan);
        root.addChildPO(object);
        log.clear();
    }
    // Declared first because the root and the plan keep references to it: it is built before them
    // and outlives them.
    Log log;
    TestRoot root;
    InitPlan plan;
    // Owned by the root once addChildPO has taken it; not deleted here.
    InitPlanObject* object;
};

KivValue svValue(KivObject& object, unsigned short id) {
    return object.findSV(id, Admin)->getValueAsKivValue(Admin, false);
}

KivString attributeText(KivObject& object, unsigned short id) {
    return object.findAttribute(id)->getValueAsString();
}

/// A binding that logs its deletion.
struct LoggingBinding : objtest::CountingCallback {
    explicit LoggingBinding(Log& log) : CountingCallback(0, 0), log(log) {}
    ~LoggingBinding() override { log.push_back("binding deleted"); }
    Log& log;
};

}  // namespace

// --- Built-in attributes ---

TEST(ObjectInit, AddsTheThreeBuiltInAttributes) {
    InitTree t;
    t.object->init(KivObjectSettings());

    struct Expected {
        unsigned short id;
        const char* name;
        KivDataType type;
        KivValue min, max, value;
    };
    const Expected expected[] = {
        {0, "Class_Name", KIV_STRING, text(""), text(""), text("Unknown")},
        {1, "Instance_Name", KIV_STRING, text(""), text(""), text("Gain")},
        {2, "Flags", KIV_UWORD, KivValue((unsigned short)0), KivValue((unsigned short)0xFFFF),
         KivValue((unsigned short)0)},
    };
    std::vector<unsigned short> ids;
    t.object->getAttributeIds(ids, Admin);
    // The exact list also shows that this plan's structure added no attribute of its own.
    EXPECT_EQ(ids, (std::vector<unsigned short>{0, 1, 2}));
    for (auto const& e : expected) {
        AttributeBase* attribute = t.object->findAttribute(e.id);
        EXPECT_EQ(attribute->getName(), e.name);
        EXPECT_EQ(t.object->findAttribute(KivString(e.name)), e.id);
        EXPECT_EQ(attribute->getKivDataType(), e.type) << e.name;
        EXPECT_EQ(attribute->getMinAsKivValue(), e.min) << e.name;
        EXPECT_EQ(attribute->getMaxAsKivValue(), e.max) << e.name;
        EXPECT_EQ(attribute->getValueAsKivValue(), e.value) << e.name;
        EXPECT_EQ(attribute->getDefinition(), nullptr) << e.name;
    }
    // Class_Name takes its text from the type name, which is "Unknown" for this object.
    EXPECT_EQ(attributeText(*t.object, 0), t.object->getTypeName());
}

TEST(ObjectInit, SettingsGiveBuiltInAttributesTheirValuesByIdFirstThenByName) {
    struct Case {
        const char* what;
        std::function<void(KivObjectSettings&)> fill;
        unsigned short id;
        const char* value;
    };
    // In the text case 70000 - 65536 = 4464; clamping first would have given 65535 instead.
    const Case cases[] = {
        {"id 1", [](KivObjectSettings& s) { s.addAttributeValue(1, text("Other")); }, 1, "Other"},
        {"Flags by name",
         [](KivObjectSettings& s) { s.addAttributeValue("Flags", KivValue((unsigned short)7)); }, 2, "7"},
        {"id before name",
         [](KivObjectSettings& s) {
             // The name is stored before the id on purpose: the id's value wins through the lookup
             // order, not because it was stored first.
             s.addAttributeValue("Flags", KivValue((unsigned short)7));
             s.addAttributeValue(2, KivValue((unsigned short)5));
         },
         2, "5"},
        // Text goes through the attribute's own type: 70000 wraps to 16 bits before any clamp.
        {"Flags as text 70000", [](KivObjectSettings& s) { s.addAttributeValue(2, text("70000")); }, 2,
         "4464"},
        {"an SV value of the same id is not an attribute value",
         [](KivObjectSettings& s) { s.addSVValue(2, KivValue((unsigned short)9)); }, 2, "0"},
    };
    for (auto const& c : cases) {
        // Each case needs a fresh tree, because an object that is already initialised refuses a
        // second init.
        InitTree t;
        KivObjectSettings settings;
        c.fill(settings);
        t.object->init(settings);
        EXPECT_EQ(attributeText(*t.object, c.id), c.value) << c.what;
        // Even the case that sets Instance_Name to "Other" leaves the object's own name alone; the
        // attribute starts from the name but does not rename the object.
        EXPECT_EQ(t.object->getName(), "Gain") << c.what;
    }
}

TEST(ObjectInit, ASecondInitFailsOnTheFirstBuiltInAttribute) {
    InitTree t;
    t.object->init(KivObjectSettings());
    // Attribute 0 is the first one added, so the second init stops there, before attribute 1 could
    // be touched.
    EXPECT_EQ(messageOf([&] { t.object->init(KivObjectSettings()); }),
              "Duplicate attribute found. Attrib id = 0");
    EXPECT_EQ(attributeText(*t.object, 1), "Gain");
}

// --- The structure ---

TEST(ObjectInit, TheStructureBuildsWithTheDevicesFactoryAndDeviceAbstractions) {
    InitTree t;
    KivObjectSettings settings;
    t.object->init(settings);
    ASSERT_EQ(t.plan.seen.size(), 1u);
    InitPlan::Seen const& seen = t.plan.seen[0];
    EXPECT_EQ(seen.owner, t.object);
    EXPECT_EQ(seen.factory, fakeFactory());
    // Made of the root's VD number, 1, and the object's id, 1.
    EXPECT_EQ(seen.address, LocalObjectAddress(1, 1));
    EXPECT_EQ(seen.settings, &settings);
    EXPECT_EQ(seen.deviceAbstractions, &t.root.device.getDeviceAbstractions());
}

TEST(ObjectInit, WithoutADAFactoryTheStructureIsNotAskedAndInitFails) {
    InitTree t;
    t.root.device.setDeviceAbstractionFactory(nullptr);
    EXPECT_EQ(messageOf<NoDAFactoryException>([&] { t.object->init(KivObjectSettings()); }),
              "Device has no device abstraction factory");
    EXPECT_TRUE(t.plan.seen.empty());
    // The built-in attributes are added before the factory is checked, so they remain on the
    // object after the failed init.
    EXPECT_TRUE(t.object->hasAttribute(2));

    // An object outside any device has no factory either.
    Log log;
    InitPlan plan(log);
    InitPlanObject alone(5, "Alone", plan);
    EXPECT_EQ(messageOf<NoDAFactoryException>([&] { alone.init(KivObjectSettings()); }),
              "Device has no device abstraction factory");
    EXPECT_TRUE(plan.seen.empty());
}

// --- Properties and permissions ---

TEST(ObjectInit, SettingsPropertiesAreAddedOnlyWhereTheNameIsFree) {
    InitTree t;
    t.object->setInstanceProperty("Colour", text("blue"));
    KivObjectSettings settings;
    settings.addProperty("Colour", text("red"));
    settings.addProperty("Size", KivValue(3));
    t.object->init(settings);
    // The property set before init keeps "blue"; the settings fill in only "Size", whose name was
    // still free.
    EXPECT_EQ(t.object->getProperty("Colour", KivValue()), text("blue"));
    EXPECT_EQ(t.object->getProperty("Size", KivValue()), KivValue(3));
}

TEST(ObjectInit, PermissionsApplyPerKnownUserAndKnownSV) {
    InitTree t;
    SecurityManager users;
    // The ids matter below, where permissions are read back by number. New users start at 2, as 1
    // is the administrator.
    ASSERT_EQ(users.addUser(User("op", "pw", 1)), 2);
    ASSERT_EQ(users.addUser(User("viewer", "pw", 1)), 3);
    // Must be set before init, which turns the user names in the settings into ids.
    t.root.device.setSecurityManager(&users);
    t.plan.svs = {{7, 0}, {8, 0}};

    KivObjectSettings settings;
    // "ghost" comes first in name order; skipping it must not stop the others.
    settings.addUserPermissions("ghost", 0xFFFFFFFF);
    settings.addSVUserPermissions("ghost", 8, 0x30000);
    settings.addUserPermissions("op", 0x1);
    settings.addSVUserPermissions("op", 7, 0x10000);
    // An unknown SV name is skipped by itself: the entry for "SV8" after it must still apply.
    settings.addSVUserPermissions("op", "Nope", 0x30000);
    settings.addSVUserPermissions("op", "SV8", 0x20000);
    // Name keys come before id keys, so the id's mask for SV 7 is the one that stays.
    settings.addSVUserPermissions("op", "SV7", 0x30000);
    settings.addSVUserPermissions("viewer", "SV8", 0x10000);
    t.object->init(settings);

    ObjectSecurity const& security = t.object->getSecurity();
    EXPECT_EQ(security.getUserPermissions(2, 0xFFFFFFFF), 0x1u);
    // The later mask replaces the earlier one: "SV7" gives 0x30000, then id 7 gives 0x10000.
    // Merging the two would have left 0x30000.
    EXPECT_EQ(security.getSVUserPermissionsUncached(2, 7, 0x30000), 0x10000u);
    EXPECT_EQ(security.getSVUserPermissionsUncached(2, 8, 0x30000), 0x20000u);
    // "viewer" was given a permission on one SV only, which grants nothing on the object as a
    // whole or on SV 7.
    EXPECT_EQ(security.getUserPermissions(3, 0xFFFFFFFF), 0u);
    EXPECT_EQ(security.getSVUserPermissionsUncached(3, 8, 0x30000), 0x10000u);
    EXPECT_EQ(security.getSVUserPermissionsUncached(3, 7, 0x30000), 0u);
    // The manager is declared after the tree and so is destroyed before it; the device must drop
    // its pointer first.
    t.root.device.setSecurityManager(nullptr);
}

TEST(ObjectInit, AnObjectWithoutDeviceKnowsNoUsers) {
    KivObject object(12);
    KivObjectSettings settings;
    settings.addUserPermissions("administrator", 0x3);
    // This object has no structure, so init succeeds although there is no device to supply a
    // factory.
    object.init(settings);
    // Without a device the name "administrator" cannot be turned into an id, so the mask 0x3 is
    // not applied and user 1 keeps all bits.
    EXPECT_EQ(object.getSecurity().getUserPermissions(1, 0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(object.findAttribute(1)->getValueAsString(), "");
}

// --- Children ---

TEST(ObjectInit, InitChildrenRunsDepthFirstInIdOrderAndSkipsTheOwnEntry) {
    Log log;
    TestRoot root("VD", log);
    root.device.setDeviceAbstractionFactory(fakeFactory());
    // One plan can serve all four objects because it creates nothing, so no definition has to
    // change owner.
    InitPlan plan(log);
    auto* b = new InitPlanObject(3, "B", plan);
    auto* a = new InitPlanObject(1, "A", plan);
    // B, with id 3, is added before A, with id 1, so the expected order can come only from the ids
    // and not from the order of adding.
    root.addChildPO(b);
    root.addChildPO(a);
    a->addChildPO(new InitPlanObject(2, "A1", plan));
    b->addChildPO(new InitPlanObject(4, "B1", plan));
    log.clear();

    root.initChildren();
    EXPECT_EQ(take(log), "init A, init A1, init B, init B1");
    // The root initialises what is below it but not itself, so it has no built-in attributes.
    EXPECT_FALSE(root.hasAttribute(0));
    EXPECT_EQ(attributeText(*root.findChildObject(4, Admin), 1), "B1");
}

TEST(ObjectInit, InitChildrenLeavesAChildTheStructureAlreadyInitialised) {
    InitTree t;
    t.plan.childName = "Sub";
    t.root.initChildren();
    EXPECT_EQ(take(t.log), "init Gain, created Sub");
    EXPECT_EQ(attributeText(*t.root.findChildObject(2, Admin), 1), "Sub");
    // Both objects already have their attributes, so a repeated init would throw on attribute 0.
    // The empty log shows that they are passed over.
    t.root.initChildren();
    EXPECT_EQ(take(t.log), "");
}

// --- Pushing SV values ---

TEST(ObjectInit, PushSVsAnnouncesEverySVButSensorsAndNoInitialSetOnes) {
    InitTree t;
    t.plan.svs = {{4, 0}, {1, 0}, {2, SVBase::FLAG_SENSOR}, {3, SVBase::FLAG_NO_INITIAL_SET}};
    t.object->init(KivObjectSettings());
    // The child has SVs, so it needs a plan of its own; otherwise its init would take over the
    // definitions of Gain's SVs.
    InitPlan childPlan(t.log);
    childPlan.svs = {{9, 0}};
    auto* child = new InitPlanObject(5, "Trim", childPlan);
    t.object->addChildPO(child);
    child->init(KivObjectSettings());
    t.log.clear();

    // With false only the object's own SVs are announced, with true those of its descendants as
    // well. The changed flag is true and the user is 1, although no value was altered.
    t.object->pushSVs(false);
    EXPECT_EQ(take(t.log), "push Gain 1 true 1, push Gain 4 true 1");
    t.object->pushSVs(true);
    EXPECT_EQ(take(t.log), "push Gain 1 true 1, push Gain 4 true 1, push Trim 9 true 1");
}

TEST(ObjectInit, PushSVsSurvivesListenersThatRemoveOrAddSVs) {
    struct Case {
        const char* what;
        std::function<void(InitTree&)> duringFirst;
        const char* pushed;
    };
    // Both cases show that a push works from the ids present when it starts: a removed SV is
    // skipped, SV 2 is still reached after being rebuilt, and the new SV 9 is not announced.
    const Case cases[] = {
        {"reinit without SV 3",
         [](InitTree& t) {
             t.plan.svs.erase(3);
             t.object->reinit();
         },
         "1, 2"},
        {"an SV added", [](InitTree& t) { t.object->addSV(std::make_unique<SV<float>>(9, t.plan.plain)); },
         "1, 2, 3"},
    };
    for (auto const& c : cases) {
        InitTree t;
        t.plan.svs = {{1, 0}, {2, 0}, {3, 0}};
        t.object->init(KivObjectSettings());

        /// An object-wide listener up the chain: it sees the change after the object is done with it.
        struct Listener : ObjectCallback {
            void onSvChange(KivObject&, SVBase& sv, bool, GlobalAddress const&) override {
                // The id is read before act runs, because a reinit inside act deletes the very SV
                // that this reference names.
                seen += (seen.empty() ? "" : ", ") + std::to_string(sv.getId());
                if (first) {
                    // Cleared before the call, so a change announced from within act would be
                    // recorded but could not start act again.
                    first = false;
                    act();
                }
            }
            std::function<void()> act;
            std::string seen;
            bool first = true;
        } listener;
        listener.act = [&] { c.duringFirst(t); };
        t.root.addCallback(&listener);
        t.object->pushSVs(false);
        // The listener is destroyed before the tree, so the root must not keep a pointer to it.
        t.root.removeCallback(&listener);
        EXPECT_EQ(listener.seen, c.pushed) << c.what;
    }
}

// --- Reinit ---

TEST(ObjectInit, ReinitRebuildsFromTheStructureKeepingValuesById) {
    InitTree t;
    t.plan.svs = {{1, 0}, {2, 0}, {3, 0}};
    t.plan.attribute5 = true;
    t.object->init(KivObjectSettings());
    InitPlan childPlan(t.log);
    auto* child = new InitPlanObject(2, "Trim", childPlan);
    t.object->addChildPO(child);
    child->init(KivObjectSettings());

    t.object->findSV(1, Admin)->setValueFromKivValue(KivValue(10.f), Admin, false);
    t.object->findSV(2, Admin)->setValueFromKivValue(KivValue(20.f), Admin, false);
    t.object->findSV(3, Admin)->setValueFromKivValue(KivValue(30.f), Admin, false);
    t.object->findAttribute(1)->setValueFromString("Renamed");
    t.object->findAttribute(2)->setValueFromString("9");
    t.object->findAttribute(5)->setValueFromString("42");
    t.object->getBindings().push_back(std::make_unique<LoggingBinding>(t.log));
    // SV 3 disappears from the plan after its value was set, so the reinit saves a value of 30
    // that no new SV takes up.
    t.plan.svs.erase(3);
    t.log.clear();

    // Created just before the reinit, so it holds only the lines which that call writes.
    RecordingHandler output;
    t.object->reinit();

    // Bindings go before the rebuild, since they may refer to parts about to be deleted. The
    // object runs its own init again before its children are reinitialised.
    EXPECT_EQ(take(t.log), "reinit Gain, binding deleted, init Gain, reinit Trim, init Trim");
    EXPECT_TRUE(t.object->getBindings().empty());
    // Four lines for object 1, which has attributes 0, 1, 2 and 5, and three for object 2, which
    // has only the built-in ones.
    EXPECT_EQ(output.lines, (std::vector<std::string>{"1: Deleting attribute", "1: Deleting attribute",
                                                      "1: Deleting attribute", "1: Deleting attribute",
                                                      "2: Deleting attribute", "2: Deleting attribute",
                                                      "2: Deleting attribute"}));
    EXPECT_EQ(svValue(*t.object, 1), KivValue(10.f));
    EXPECT_EQ(svValue(*t.object, 2), KivValue(20.f));
    EXPECT_FALSE(t.object->hasSV(3, Admin));
    // The name must go along with the SV, or a lookup by name would lead to an id that no longer
    // exists.
    EXPECT_FALSE(t.object->hasSV("SV3", Admin, true));
    EXPECT_EQ(t.object->findSV("SV2", Admin, true), 2);
    EXPECT_EQ(attributeText(*t.object, 1), "Renamed");
    EXPECT_EQ(attributeText(*t.object, 2), "9");
    EXPECT_EQ(attributeText(*t.object, 5), "42");
    EXPECT_EQ(t.object->findAttribute(KivString("Level")), 5);
    // The same pointer as before: a reinit keeps the children and reinitialises them in place.
    EXPECT_EQ(t.object->findChildObject(2, Admin), child);
}

TEST(ObjectInit, ReinitOfAnObjectWhoseStructureMakesAChildMeetsTheOldChildsName) {
    InitTree t;
    t.plan.childName = "Sub";
    t.object->init(KivObjectSettings());
    EXPECT_EQ(t.object->findChildObject("Sub", Admin, true)->getObjectId(), 2u);
    // The old child is kept, so the structure's second "Sub" would get id 3, as 2 is taken, and is
    // then refused because of its name.
    EXPECT_EQ(messageOf([&] { t.object->reinit(); }), "Object not found. Object id = Sub");
}

TEST(ObjectInit, ReinitForgetsTheSVLookupOfAnObjectWithoutStructure) {
    KivObject object(12);
    svtest::FakeDefinition<float> definition(0.f, 10.f, 1.f);
    definition.owner = &object;
    object.addSV(std::make_unique<SV<float>>(3, definition));
    // Looks the SV up once before the reinit, so that a remembered result would show up in the
    // second lookup.
    ASSERT_NE(object.findSV(3, Admin), nullptr);
    // With no structure nothing is built again: the SV is gone for good, and no factory is needed.
    object.reinit();
    EXPECT_EQ(messageOf([&] { object.findSV(3, Admin); }), "SV not found. SV id = 3");
}

// --- Settings of an object ---

TEST(ObjectInit, GetObjectSettingsStoresValuesByIdOnly) {
    InitTree t;
    t.plan.svs = {{1, 0}, {2, 0}};
    t.plan.attribute5 = true;
    t.object->init(KivObjectSettings());
    t.object->findSV(2, Admin)->setValueFromKivValue(KivValue(20.f), Admin, false);
    t.object->findAttribute(5)->setValueFromString("-7");

    KivObjectSettings settings;
    t.object->getObjectSettings(settings);
    KivValue value;
    EXPECT_TRUE(settings.findSVValue(1, value));
    // SV 1 was not set, so its stored value is the definition's starting value.
    EXPECT_EQ(value, KivValue(1.f));
    EXPECT_TRUE(settings.findSVValue(2, value));
    EXPECT_EQ(value, KivValue(20.f));
    EXPECT_TRUE(settings.findAttributeValue(5, value));
    EXPECT_EQ(value, KivValue(-7));
    EXPECT_TRUE(settings.findAttributeValue(1, value));
    EXPECT_EQ(value, text("Gain"));
    // A marker value: it must survive the three failed lookups below, which shows that a miss
    // leaves the output argument unchanged.
    value = text("untouched");
    EXPECT_FALSE(settings.findSVValue("SV2", value));
    EXPECT_FALSE(settings.findAttributeValue("Level", value));
    EXPECT_FALSE(settings.findAttributeValue(3, value));
    EXPECT_EQ(value, text("untouched"));
}
