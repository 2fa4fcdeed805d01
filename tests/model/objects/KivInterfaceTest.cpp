/*
 * Drives a device's interface as three requesters and checks answers, refusals and notifications.
 * A model with visible, hidden and partly readable parts is built once per test, and tables of
 * calls are run as Admin (user 1), user 2 and user 3. Lookups go from VD to object to SV, so the
 * error text tells at which level a requester was stopped. Callbacks and the recording device log
 * who changed what, which shows that the requester is passed along and that refused calls notify
 * nobody. Rows in a table share one model, so their order and their restoring steps matter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/laws/ControlLawFactory.h"
#include "model/laws/ControlLawStringFormat.h"
#include "model/objects/KivInterface.h"
#include "model/objects/callbacks/ObjectCallback.h"
#include "model/sv/SecurityException.h"
#include "tests/model/objects/DeviceModelSupport.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using objtest::user2;
using testsupport::messageOf;

namespace {

// InterfaceModel grants this user nothing, so most lookups already end at the VD.
const InternalAddress user3(3);

// The callbacks log this id, which lets a test tell whose request caused a notification.
unsigned short userOf(GlobalAddress const& address) {
    return address.getSession().getUserId();
}

/// Registers the built-in laws for the test and takes them away after the model is gone.
struct Laws {
    Laws() { ControlLawFactory::startup(); }
    ~Laws() { ControlLawFactory::shutdown(); }
};

/// Logs what passes through an object: "validate <value> <user>", "change <sv> <changed> <user>",
/// "sv attribute <sv>/<id> <user>"; locks every SV while `locking`.
struct LoggingCallback : ObjectCallback {
    // The value arrives as a mutable reference before it is stored; this callback just logs it.
    void onSvValidate(KivObject&, SVBase&, KivValue& value, GlobalAddress const& requester) override {
        log.push_back("validate " + value.toString() + " " + std::to_string(userOf(requester)));
    }
    // Also called when a set leaves the value as it was; `changed` tells the two cases apart.
    void onSvChange(KivObject&, SVBase& sv, bool changed, GlobalAddress const& requester) override {
        log.push_back("change " + std::to_string(sv.getId()) + " " + (changed ? "true" : "false") + " " +
                      std::to_string(userOf(requester)));
        // Runs after the entry is logged, so a hook that removes this very callback still leaves a
        // trace of the call.
        if (onChange) onChange();
    }
    void onSvAttributeChange(KivObject&, SVBase& sv, unsigned short id,
                             GlobalAddress const& requester) override {
        log.push_back("sv attribute " + std::to_string(sv.getId()) + "/" + std::to_string(id) + " " +
                      std::to_string(userOf(requester)));
    }
    // The answer is the same for every SV and requester, Admin included.
    bool isLocked(KivObject&, SVBase&, GlobalAddress const&) override { return locking; }

    // Returns the entries joined by ", " and empties the log, so a test also calls it just to
    // discard what came before.
    std::string take() { return objtest::take(log); }

    objtest::Log log;
    std::function<void()> onChange;
    bool locking = false;
};

/// \\Mixer (VD 1) holds Ch1 (1), which holds Gain (2), which holds Meter (3); \\Hidden is VD 2.
/// Ch1 has float SVs 0..10 "Level" (2), "Secret" (3) and "Trim" (4), and "Gain" (5), -200..200 dB
/// on LinearGain. User 2 sees VD 1, Ch1 and Meter, reads SV 2 and reads and sets SV 4; user 3 may
/// do nothing.
struct InterfaceModel {
    InterfaceModel() {
        hidden = VDFactory::createVD(2, 3, "Hidden");
        m.node.addVD(hidden);
        // The model's node has already initialised its children by now, so a VD or object added
        // later needs its own init.
        hidden->init(KivObjectSettings());
        meter = devtest::object(3, "Meter");
        m.gain->addChildPO(meter);
        meter->init(KivObjectSettings());
        addSV(2, "Level", 0.f, 10.f);
        addSV(3, "Secret", 0.f, 10.f);
        addSV(4, "Trim", 0.f, 10.f);
        // The SV refers to its definition, so a law set after the SV was added still takes effect.
        // The cast requires law 1606 to be a float law.
        addSV(5, "Gain", -200.f, 200.f).law =
            static_cast<ControlLaw<float> const*>(ControlLawFactory::getControlLaw(1606));
        // Bit 0x1 makes a VD or object visible. For an SV, 0x10000 grants reading, and 0x30000
        // adds 0x20000 for setting. Hidden, Gain and SVs 3 and 5 get no entry, so user 2 is
        // refused there.
        m.mixer->getSecurity().setUserPermissions(2, 0x1);
        m.ch1->getSecurity().setUserPermissions(2, 0x1);
        m.ch1->getSecurity().setSVUserPermissions(2, 2, 0x10000);
        m.ch1->getSecurity().setSVUserPermissions(2, 4, 0x30000);
        meter->getSecurity().setUserPermissions(2, 0x1);
        // Discards what the setup may have logged, so tests compare against an empty log.
        m.device.log.clear();
    }

    svtest::FakeDefinition<float>& addSV(unsigned short id, KivString const& name, float min, float max) {
        // The vector holds pointers, so its growth moves those and not the definitions; the
        // references kept by SVs and returned to callers stay valid. Definitions are in the order
        // of the calls, with "Level" at index 0.
        auto& definition =
            *m.definitions.emplace_back(std::make_unique<svtest::FakeDefinition<float>>(min, max, 0.f));
        definition.owner = m.ch1;
        auto sv = std::make_unique<SV<float>>(id, definition);
        sv->setName(name);
        m.ch1->addSV(std::move(sv), name);
        return definition;
    }

    // Declared before the model and therefore destroyed after it, so the law that SV 5 points to
    // outlives the SV.
    Laws laws;
    devtest::Model m;
    // Initialised from `m`, so it has to stay below it.
    KivInterface& iface = *m.device.getKivInterface();
    VD* hidden = nullptr;
    KivObject* meter = nullptr;
};

// The first number is the VD, the second the object. Object 0 of a VD is the VD itself, as in
// LocalObjectAddress(1, 0).
const LocalObjectAddress ch1(1, 1);
const LocalObjectAddress gainObject(1, 2);
const LocalObjectAddress meterObject(1, 3);
const LocalSVAddress level(ch1, 2);
const LocalSVAddress secret(ch1, 3);
const LocalSVAddress trim(ch1, 4);
const LocalSVAddress dB(ch1, 5);

/// The result as text, or the message of the OV4Exception it throws.
std::string outcome(std::function<std::string()> const& call) {
    try {
        return call();
    } catch (OV4Exception const& e) {
        return e.what();
    }
}

}  // namespace

TEST(KivInterface, EachDeviceOwnsOneInterfaceOnItself) {
    devtest::Model m;
    KivInterface* iface = m.device.getKivInterface();
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->getNodeAddress(), 33);
    EXPECT_EQ(iface->getVDId("Mixer", Admin), 1);
    EXPECT_EQ(iface->getVDClassId(1), 3);
    // This call takes no requester, so no permission is involved; the VD simply does not exist.
    EXPECT_EQ(messageOf([&] { iface->getVDClassId(9); }), "VD not found. VD id = 9");
}

TEST(KivInterface, OperationsAnswerEachRequesterByItsPermissions) {
    InterfaceModel model;
    KivInterface& i = model.iface;
    struct Row {
        const char* what;
        std::function<std::string(GlobalAddress const&)> call;
        std::string user1, user2, user3;
    };
    const std::string noVD = "VD not found. VD id = 1";
    const std::string cannotSet = "Security exception : user cannot set sv";
    const Row rows[] = {
        {"VD ids",
         [&](GlobalAddress const& r) {
             // The 9 must be gone afterwards, which shows that the list is replaced and not
             // appended to. User 3 gets an empty list, not an exception.
             std::vector<unsigned char> ids{9};
             i.getVDIds(ids, r);
             std::string all;
             for (unsigned char id : ids) all += std::to_string(id) + " ";
             return all;
         },
         "0 1 2 ", "1 ", ""},
        {"VD id of a hidden VD",
         [&](GlobalAddress const& r) { return std::to_string(i.getVDId("Hidden", r)); }, "2",
         "VD not found. VD name = Hidden", "VD not found. VD name = Hidden"},
        {"object name", [&](GlobalAddress const& r) { return i.getPOName(ch1, r); }, "Ch1", "Ch1", noVD},
        {"hidden object name", [&](GlobalAddress const& r) { return i.getPOName(gainObject, r); }, "Gain",
         "Object not found. Object id = 2", noVD},
        {"child address",
         [&](GlobalAddress const& r) {
             // Object 0 is the VD, so this looks for a direct child of Mixer by name and returns
             // its numeric address.
             LocalObjectAddress a = i.getPOChildObjectAddress(LocalObjectAddress(1, 0), "Ch1", r);
             return std::to_string(a.vdId) + "/" + std::to_string(a.objectId);
         },
         "1/1", "1/1", noVD},
        {"read SV 2", [&](GlobalAddress const& r) { return i.getSVValueAsKivValue(level, r).toString(); },
         "0", "0", noVD},
        {"read unreadable SV 3",
         [&](GlobalAddress const& r) { return i.getSVValueAsKivValue(secret, r).toString(); }, "0",
         "SV not found. SV id = 3", noVD},
        {"SV name", [&](GlobalAddress const& r) { return i.getSVName(level, r); }, "Level", "Level", noVD},
        // The object is found as Admin; only the SV's read permission counts.
        {"SV address by name",
         [&](GlobalAddress const& r) { return std::to_string(i.getSVAddress(ch1, "Trim", r).svId); }, "4",
         "4", "SV not found. SV name = Trim"},
        {"SV address of an unreadable name",
         [&](GlobalAddress const& r) { return std::to_string(i.getSVAddress(ch1, "Secret", r).svId); }, "3",
         "SV not found. SV name = Secret", "SV not found. SV name = Secret"},
        {"set read-only SV 2",
         [&](GlobalAddress const& r) {
             // The set runs as the requester, the read-back as Admin, so a refusal can come from
             // the set alone.
             i.setSVValueFromUnits(level, 3.0, r);
             return i.getSVValueAsKivValue(level, Admin).toString();
         },
         "3", cannotSet, noVD},
        {"set SV 4",
         [&](GlobalAddress const& r) {
             i.setSVValueFromUnits(trim, 4.0, r);
             return i.getSVValueAsKivValue(trim, Admin).toString();
         },
         "4", "4", noVD},
        {"disable read-only SV 2",
         [&](GlobalAddress const& r) {
             // A refused requester is thrown out on this line, before anything changed. After an
             // accepted call the SV is enabled again, so the next requester and the later rows
             // find it as before.
             i.setSVEnabled(level, false, r);
             bool was = i.isSVEnabled(level, Admin);
             i.setSVEnabled(level, true, Admin);
             return std::string(was ? "enabled" : "disabled");
         },
         "disabled", cannotSet, noVD},
        {"move the limit of read-only SV 2 by id",
         [&](GlobalAddress const& r) {
             // Attribute 3 is the one named "Max". The limit goes back to 10 afterwards, since
             // later rows and requesters use the same SV.
             i.setSVAttributeFromKivValue(level, 3, KivValue(5.f), r);
             std::string max = i.getSVAttributeAsKivValue(level, 3, Admin).toString();
             i.setSVAttributeFromKivValue(level, 3, KivValue(10.f), Admin);
             return max;
         },
         "5", cannotSet, noVD},
        {"move the limit of read-only SV 2 by name",
         [&](GlobalAddress const& r) {
             // Takes the path by name with a different limit, so a 5 left over from the previous
             // row would not pass for this result.
             i.setSVAttributeFromKivValue(level, "Max", KivValue(6.f), r);
             std::string max = i.getSVAttributeAsKivValue(level, "Max", Admin).toString();
             i.setSVAttributeFromKivValue(level, "Max", KivValue(10.f), Admin);
             return max;
         },
         "6", cannotSet, noVD},
        {"move the limit of SV 4",
         [&](GlobalAddress const& r) {
             i.setSVAttributeFromKivValue(trim, 3, KivValue(8.f), r);
             // Read back as the requester, since user 2 may both read and set this SV.
             std::string max = i.getSVAttributeAsKivValue(trim, 3, r).toString();
             i.setSVAttributeFromKivValue(trim, 3, KivValue(10.f), Admin);
             return max;
         },
         "8", "8", noVD},
        {"attribute read",
         [&](GlobalAddress const& r) {
             return i.getAttributeValueAsString(LocalAttributeAddress(ch1, 1), r);
         },
         "Ch1", "Ch1", noVD},
        {"attribute set without bit 2",
         [&](GlobalAddress const& r) {
             i.setAttributeValueFromString(LocalAttributeAddress(ch1, 1), "Renamed", r);
             std::string name = i.getAttributeValueAsString(LocalAttributeAddress(ch1, 1), Admin);
             // The old name is put back because later rows expect "Ch1".
             i.setAttributeValueFromString(LocalAttributeAddress(ch1, 1), "Ch1", Admin);
             return name;
         },
         "Renamed", "Security exception : User cannot change attribute", noVD},
        {"attribute value set without bit 2",
         [&](GlobalAddress const& r) {
             // The same refusal is expected when the text comes wrapped in a KivValue, so both
             // setters have to check the permission.
             i.setAttributeValueFromKivValue(LocalAttributeAddress(ch1, 1), KivValue(KivString("Renamed")),
                                             r);
             std::string name =
                 i.getAttributeValueAsKivValue(LocalAttributeAddress(ch1, 1), Admin).toString();
             i.setAttributeValueFromKivValue(LocalAttributeAddress(ch1, 1), KivValue(KivString("Ch1")),
                                             Admin);
             return name;
         },
         "Renamed", "Security exception : User cannot change attribute", noVD},
        {"attribute of a hidden VD",
         [&](GlobalAddress const& r) {
             // User 2 sees Mixer but not VD 2, and is stopped there before the attribute is looked
             // at.
             return i.getAttributeName(LocalAttributeAddress(LocalObjectAddress(2, 0), 1), r);
         },
         "Instance_Name", "VD not found. VD id = 2", "VD not found. VD id = 2"},
        {"can be locked",
         [&](GlobalAddress const& r) { return std::string(i.canSVBeLocked(trim, r) ? "yes" : "no"); }, "yes",
         "yes", noVD},
        {"can read-only SV 2 be locked",
         [&](GlobalAddress const& r) { return std::string(i.canSVBeLocked(level, r) ? "yes" : "no"); }, "yes",
         "no", noVD},
    };
    // The requesters take turns on one model, Admin first, so each lambda must undo its change
    // before it returns wherever a later call depends on the old state.
    for (auto const& row : rows) {
        EXPECT_EQ(outcome([&] { return row.call(Admin); }), row.user1) << row.what << ", user 1";
        EXPECT_EQ(outcome([&] { return row.call(user2); }), row.user2) << row.what << ", user 2";
        EXPECT_EQ(outcome([&] { return row.call(user3); }), row.user3) << row.what << ", user 3";
    }
}

TEST(KivInterface, RefusedFlagAndLimitChangesLeaveTheSVAsItWas) {
    InterfaceModel model;
    LoggingCallback watcher;
    model.iface.addPOCallback(ch1, &watcher, Admin);
    // 9 lies above the limit of 5 tried below, so a limit that slipped through would leave the
    // value out of range.
    model.iface.setSVValueFromUnits(level, 9.0, Admin);
    // Discards the entries of the set above; from here on both logs must stay empty.
    watcher.take();
    model.m.device.log.clear();

    // The permission has to be checked before the flag is touched and before anyone is notified,
    // or the checks further down would see a changed SV or a log entry.
    EXPECT_THROW(model.iface.setSVEnabled(level, false, user2), SecurityException);
    EXPECT_THROW(model.iface.setSVAttributeFromKivValue(level, 3, KivValue(5.f), user2), SecurityException);
    EXPECT_THROW(model.iface.setSVAttributeFromKivValue(level, "Default", KivValue(1.f), user2),
                 SecurityException);

    EXPECT_TRUE(model.iface.isSVEnabled(level, user2));
    EXPECT_EQ(model.iface.getSVAttributeAsKivValue(level, 3, user2).toString(), "10");
    EXPECT_EQ(model.iface.getSVAttributeAsKivValue(level, "Default", user2).toString(), "0");
    EXPECT_EQ(model.iface.getSVValueAsUnits(level, user2), 9.0);
    // Neither the object's callback nor the device hook heard of the three refused calls.
    EXPECT_EQ(watcher.take(), "");
    EXPECT_TRUE(model.m.device.log.empty());
}

TEST(KivInterface, ExistenceTestsAnswerFalseWhereLookupsThrow) {
    InterfaceModel model;
    KivInterface& i = model.iface;
    struct Row {
        const char* what;
        std::function<bool(GlobalAddress const&)> test;
        bool user1, user2, user3;
    };
    // A missing item and a hidden one both give false, so the caller cannot tell them apart. Names
    // are case-sensitive: "mixer" and "level" are not found even by Admin.
    const Row rows[] = {
        {"VD 1", [&](GlobalAddress const& r) { return i.vdExists(1, r); }, true, true, false},
        {"hidden VD 2", [&](GlobalAddress const& r) { return i.vdExists(2, r); }, true, false, false},
        {"VD 9", [&](GlobalAddress const& r) { return i.vdExists(9, r); }, false, false, false},
        {"VD Mixer", [&](GlobalAddress const& r) { return i.vdExists("Mixer", r); }, true, true, false},
        {"VD mixer", [&](GlobalAddress const& r) { return i.vdExists("mixer", r); }, false, false, false},
        {"VD Hidden", [&](GlobalAddress const& r) { return i.vdExists("Hidden", r); }, true, false, false},
        {"Ch1", [&](GlobalAddress const& r) { return i.poExists(ch1, r); }, true, true, false},
        {"hidden Gain", [&](GlobalAddress const& r) { return i.poExists(gainObject, r); }, true, false,
         false},
        {"Meter below hidden Gain", [&](GlobalAddress const& r) { return i.poExists(meterObject, r); }, true,
         true, false},
        {"object 9", [&](GlobalAddress const& r) { return i.poExists(LocalObjectAddress(1, 9), r); }, false,
         false, false},
        {"Ch1 by name",
         [&](GlobalAddress const& r) { return i.poExists(LocalObjectAddress(1, 0), "Ch1", r); }, true, true,
         false},
        // By name only the parent's visibility counts, as in the object's own name lookups.
        {"hidden Gain by name", [&](GlobalAddress const& r) { return i.poExists(ch1, "Gain", r); }, true,
         true, false},
        {"Meter by name under hidden Gain",
         [&](GlobalAddress const& r) { return i.poExists(gainObject, "Meter", r); }, true, false, false},
        {"SV 2", [&](GlobalAddress const& r) { return i.svExists(level, r); }, true, true, false},
        {"unreadable SV 3", [&](GlobalAddress const& r) { return i.svExists(secret, r); }, true, false,
         false},
        {"SV 9", [&](GlobalAddress const& r) { return i.svExists(LocalSVAddress(ch1, 9), r); }, false, false,
         false},
        {"SV Level by name", [&](GlobalAddress const& r) { return i.svExists(ch1, "Level", r); }, true, true,
         false},
        {"SV Secret by name", [&](GlobalAddress const& r) { return i.svExists(ch1, "Secret", r); }, true,
         false, false},
        {"SV level by name", [&](GlobalAddress const& r) { return i.svExists(ch1, "level", r); }, false,
         false, false},
        {"SV by name in a missing object",
         [&](GlobalAddress const& r) { return i.svExists(LocalObjectAddress(1, 9), "Level", r); }, false,
         false, false},
    };
    // The tests are called without outcome(), so an exception in place of false fails the test.
    for (auto const& row : rows) {
        EXPECT_EQ(row.test(Admin), row.user1) << row.what << ", user 1";
        EXPECT_EQ(row.test(user2), row.user2) << row.what << ", user 2";
        EXPECT_EQ(row.test(user3), row.user3) << row.what << ", user 3";
    }
}

TEST(KivInterface, AttributeExistsThrowsForAMissingOrHiddenObject) {
    InterfaceModel model;
    KivInterface& i = model.iface;
    EXPECT_TRUE(i.attributeExists(LocalAttributeAddress(ch1, 1), user2));
    // False is the answer for a missing attribute of an object that can be found; the object
    // lookup before it still throws, as the next checks show.
    EXPECT_FALSE(i.attributeExists(LocalAttributeAddress(ch1, 9), user2));
    EXPECT_TRUE(i.attributeExists(ch1, "Flags", user2));
    EXPECT_FALSE(i.attributeExists(ch1, "flags", user2));
    EXPECT_EQ(messageOf([&] { i.attributeExists(LocalAttributeAddress(gainObject, 1), user2); }),
              "Object not found. Object id = 2");
    EXPECT_EQ(messageOf([&] { i.attributeExists(gainObject, "Flags", user2); }),
              "Object not found. Object id = 2");
    // VD 1, object 9, attribute 1: even Admin gets the exception, since the object is missing and
    // not hidden.
    EXPECT_EQ(messageOf([&] { i.attributeExists(LocalAttributeAddress(1, 9, 1), Admin); }),
              "Object not found. Object id = 9");
    EXPECT_EQ(i.getAttributeAddress(ch1, "Flags", user2).attributeId, 2);
    // A name that is not found is reported with id 0, because there is no id to name.
    EXPECT_EQ(messageOf([&] { i.getAttributeAddress(ch1, "None", user2); }),
              "Attribute not found. Attrib id = 0");
}

TEST(KivInterface, IdListsOfAHiddenObjectShowWhatTheRequesterMaySee) {
    InterfaceModel model;
    KivInterface& i = model.iface;
    // The lists start with a 99 so that replacing, clearing and leaving alone can be told apart.
    std::vector<unsigned int> objects{99};
    // Gain itself is hidden from user 2, yet the call does not throw: it lists the children this
    // user may see, here Meter.
    i.getPOObjectIds(gainObject, objects, user2);
    EXPECT_EQ(objects, std::vector<unsigned int>{3});
    i.getPOObjectIds(LocalObjectAddress(1, 0), objects, user2);
    // A VD lists itself as 0 and its direct child Ch1, but not the objects further down.
    EXPECT_EQ(objects, (std::vector<unsigned int>{0, 1}));
    i.getPOObjectIds(ch1, objects, Admin);
    EXPECT_EQ(objects, std::vector<unsigned int>{2});

    std::vector<unsigned short> svs;
    i.getPOSVIds(ch1, svs, user2);
    // SVs 3 and 5 are left out because user 2 has no read permission for them.
    EXPECT_EQ(svs, (std::vector<unsigned short>{2, 4}));
    i.getPOSVIds(ch1, svs, Admin);
    EXPECT_EQ(svs, (std::vector<unsigned short>{2, 3, 4, 5}));

    std::vector<unsigned short> attributes{99};
    i.getPOAttributeIds(gainObject, attributes, user2);
    // For a hidden object the attribute list is not even cleared, so the 99 survives. A caller who
    // reuses a vector would keep old ids.
    EXPECT_EQ(attributes, std::vector<unsigned short>{99});
    i.getPOAttributeIds(ch1, attributes, user2);
    EXPECT_EQ(attributes, (std::vector<unsigned short>{0, 1, 2}));

    std::vector<unsigned int> das{99};
    // Takes no requester. Gain has no device abstractions, and the 99 is cleared.
    i.getPODeviceAbstractionIds(gainObject, das);
    EXPECT_TRUE(das.empty());
    EXPECT_EQ(messageOf([&] { i.getPOObjectIds(LocalObjectAddress(1, 9), objects, Admin); }),
              "Object not found. Object id = 9");
}

TEST(KivInterface, SetsAndBumpsReachTheChangeChainWithTheRequester) {
    InterfaceModel model;
    KivInterface& i = model.iface;
    LoggingCallback vdWatcher;
    // The watcher sits on the VD while the SV belongs to Ch1, so its entries show that
    // notifications climb to the parents.
    i.addPOCallback(LocalObjectAddress(1, 0), &vdWatcher, Admin);
    // Without this the "validate" entries expected below would be missing; validation comes before
    // the change.
    i.enableValidation(true);
    struct Row {
        const char* what;
        std::function<void()> call;
        double units;
    };
    // The rows build on one another. Position 0.5 of 0..10 gives 5; the bumps start from the 1 of
    // the "value" row: 1 + 2 = 3, plus 0.1 of the range is 4, plus 2 is 6, and three steps of 1
    // down give 3.
    const Row rows[] = {
        {"units", [&] { i.setSVValueFromUnits(trim, 2.0, user2); }, 2.0},
        {"position", [&] { i.setSVValueFromNormalized(trim, 0.5, user2); }, 5.0},
        {"text", [&] { i.setSVValueFromString(trim, "7", user2); }, 7.0},
        {"value", [&] { i.setSVValueFromKivValue(trim, KivValue(1.f), user2); }, 1.0},
        {"bump units", [&] { i.bumpSVValueFromUnits(trim, 2.0, user2); }, 3.0},
        {"bump position", [&] { i.bumpSVValueFromNormalized(trim, 0.1, user2); }, 4.0},
        {"bump text", [&] { i.bumpSVValueFromString(trim, "2", user2); }, 6.0},
        {"bump steps", [&] { i.bumpSVFromSteps(trim, -3, user2); }, 3.0},
    };
    for (auto const& row : rows) {
        // Read as Admin before the call, to work out whether the log must say "true" or "false".
        double before = i.getSVValueAsUnits(trim, Admin);
        vdWatcher.take();
        model.m.device.log.clear();
        row.call();
        // Goes through a float KivValue to get the same text as the callback, which logs the value
        // it is given.
        std::string value = KivValue(static_cast<float>(row.units)).toString();
        EXPECT_EQ(vdWatcher.take(),
                  "validate " + value + " 2, change 4 " + (before != row.units ? "true" : "false") + " 2")
            << row.what;
        // One entry per call: VD 1, object 1, SV 4.
        EXPECT_EQ(model.m.device.log, devtest::Log{"sv 1/1/4"}) << row.what;
        // The SV stores a float, so the value is compared within a small tolerance.
        EXPECT_NEAR(i.getSVValueAsUnits(trim, user2), row.units, 1e-5) << row.what;
    }

    i.setSVEnabled(trim, false, user2);
    // The enabled flag is reported as attribute 10 and, just below, "Min" as attribute 2. Neither
    // goes through SV validation.
    EXPECT_EQ(vdWatcher.take(), "sv attribute 4/10 2");
    i.setSVAttributeFromKivValue(trim, "Min", KivValue(1.f), user2);
    EXPECT_EQ(vdWatcher.take(), "sv attribute 4/2 2");
}

TEST(KivInterface, ReadsAndConversionsTakeTheGivenFormat) {
    InterfaceModel model;
    KivInterface& i = model.iface;
    i.setSVValueFromUnits(dB, -6.0, Admin);
    // With the law-format flag the law decides on digits and unit, and the 6 places asked for here
    // have no effect: "-6.0dB".
    ControlLawStringFormat lawFormat(6, ControlLawStringFormat::FLAG_USE_LAW_FORMAT,
                                     UnitsFormatter::UNITS_AUTOMATIC);
    // Without the flag the number of places counts and no unit is added: "-6.00".
    ControlLawStringFormat twoPlaces(2, 0, UnitsFormatter::UNITS_AUTOMATIC);
    EXPECT_EQ(i.getSVValueAsString(dB, Admin, lawFormat), "-6.0dB");
    EXPECT_EQ(i.getSVValueAsString(dB, Admin, twoPlaces), "-6.00");
    EXPECT_EQ(i.getSVStringFromKivValue(dB, KivValue(12.5f), Admin, lawFormat), "12.5dB");
    EXPECT_EQ(i.getSVValueAsUnits(dB, Admin), -6.0);
    // The position within -200..200 is (-6 + 200) / 400 = 0.485; for 100 it is 300 / 400 = 0.75.
    EXPECT_DOUBLE_EQ(i.getSVValueAsNormalized(dB, Admin), 0.485);
    EXPECT_DOUBLE_EQ(i.getSVNormalizedFromKivValue(dB, KivValue(100.f), Admin), 0.75);
    EXPECT_DOUBLE_EQ(i.getSVUnitsFromKivValue(dB, KivValue(3.f), Admin), 3.0);
    // The reverse direction: -200 + 0.25 * 400 = -100.
    EXPECT_EQ(i.getSVKivValueFromNormalized(dB, 0.25, Admin).toString(), "-100");
    // 300 lies above the maximum and is clipped to 200, not refused.
    EXPECT_EQ(i.getSVKivValueFromUnits(dB, 300.0, Admin).toString(), "200");
    // The unit after the number, with a space before it, is accepted when parsing.
    EXPECT_EQ(i.getSVKivValueFromString(dB, "-3.5 dB", Admin).toString(), "-3.5");
    EXPECT_FALSE(i.isSVSensor(dB, Admin));
    // Conversions leave the value alone.
    EXPECT_EQ(i.getSVValueAsString(dB, Admin, lawFormat), "-6.0dB");
}

TEST(KivInterface, EnumTextsAndScaleMarksAreCopiesThatOutliveTheirSource) {
    InterfaceModel model;
    KivInterface& i = model.iface;
    // Index 0 is the definition of "Level", the first SV the model adds.
    model.m.definitions[0]->enums = {"Off", "On"};
    // Held by reference on purpose: a result that pointed into the model would change or dangle.
    std::vector<KivString> const& enums = i.getSVEnums(level, user2);
    std::vector<KivValue> const& marks = i.getSVSuggestedScaleMarks(dB, Admin);
    // front() on an empty vector is undefined, so the test stops here if there are no marks.
    ASSERT_FALSE(marks.empty());
    KivString firstMark = marks.front().toString();
    model.m.definitions[0]->enums = {"Low", "Mid", "High"};
    // Takes Ch1 with its SVs out of the tree, and the next line takes the laws away, so neither
    // source of the two results is left in place.
    model.m.mixer->removeChildPO(1);
    // The model's Laws member calls shutdown again at the end of the test, so a second call has to
    // be harmless.
    ControlLawFactory::shutdown();
    EXPECT_EQ(enums, (std::vector<KivString>{"Off", "On"}));
    EXPECT_EQ(marks.front().toString(), firstMark);
    // The address is looked up afresh on each call, so it fails once the object has been removed.
    EXPECT_EQ(messageOf([&] { i.getSVEnums(level, Admin); }), "Object not found. Object id = 1");
}

TEST(KivInterface, LockingCallbacksAndTheSetPermissionDecideWhetherAnSVCanBeLocked) {
    InterfaceModel model;
    KivInterface& i = model.iface;
    LoggingCallback lock;
    i.addPOCallback(ch1, &lock, Admin);
    EXPECT_FALSE(i.isSVLocked(trim, user2));
    EXPECT_TRUE(i.canSVBeLocked(trim, user2));
    lock.locking = true;
    EXPECT_TRUE(i.isSVLocked(trim, user2));
    EXPECT_FALSE(i.canSVBeLocked(trim, user2));
    // A lock set by a callback binds Admin as well; permissions do not override it.
    EXPECT_FALSE(i.canSVBeLocked(trim, Admin));
    i.removePOCallback(ch1, &lock, Admin);
    EXPECT_TRUE(i.canSVBeLocked(trim, Admin));
    // Nothing locks this SV any more, but user 2 may not set it, and that is enough for a "no".
    EXPECT_FALSE(i.canSVBeLocked(level, user2));
    // An SV the user cannot read is reported as not found, not answered with false.
    EXPECT_EQ(messageOf([&] { i.canSVBeLocked(secret, user2); }), "SV not found. SV id = 3");
}

TEST(KivInterface, ACallbackMayAddAndRemoveCallbacksOfTheObjectDispatchingIt) {
    InterfaceModel model;
    KivInterface& i = model.iface;
    LoggingCallback first, second, late;
    // The first removes the second (registered after it) and itself, and adds a third: the second is
    // not called again, the third first hears the next change.
    first.onChange = [&] {
        // `second` is still waiting for its turn in the running dispatch. The object must notice
        // the removal, since a removed callback may already be gone by the time its turn comes.
        i.removePOCallback(ch1, &second, Admin);
        i.removePOCallback(ch1, &first, Admin);
        i.addPOCallback(ch1, &late, Admin);
    };
    i.addPOCallback(ch1, &first, Admin);
    i.addPOCallback(ch1, &second, Admin);

    // One set runs the whole exchange: `first` logs and rewires the list, `second` is skipped,
    // `late` has to wait. Validation is off, so there is no "validate" entry.
    i.setSVValueFromUnits(trim, 1.0, Admin);
    EXPECT_EQ(first.take(), "change 4 true 1");
    EXPECT_EQ(second.take(), "");
    EXPECT_EQ(late.take(), "");
    // Changing the callback list halfway does not keep the change from reaching the device.
    EXPECT_EQ(model.m.device.log, devtest::Log{"sv 1/1/4"});

    i.setSVValueFromUnits(trim, 2.0, user2);
    EXPECT_EQ(first.take(), "");
    EXPECT_EQ(second.take(), "");
    EXPECT_EQ(late.take(), "change 4 true 2");
    // Both removals and the addition took effect: `late` is the one callback left.
    EXPECT_EQ(model.m.ch1->getCallbacks().size(), 1u);
}
