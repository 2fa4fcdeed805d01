/*
 * Checks which permission bits let a requester see child objects and read or set SVs, using masks
 * recorded per user on an object and, more narrowly, per SV. The first test runs a table of cases,
 * each against a freshly built parent and child; the later ones cover object masks, id lists and
 * lookups, and repeated queries. Bit 0x1 governs seeing, 0x10000 reading an SV and 0x20000 setting
 * it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/model/objects/ObjectTestSupport.h"

using namespace OV4;
using objtest::Log;
using objtest::TestObject;
using objtest::TestRoot;
using objtest::user2;

namespace {

struct Answers {
    bool seesChild;
    bool readsSv7;
    bool setsSv7;
    bool readsSv8;
    bool setsSv8;
    // Holds the whole mask instead of a yes or no, so extra or lost bits show up too.
    unsigned int svPermissions7;
};

}  // namespace

TEST(ObjectPermissions, WhatEachRequesterAndRecordMayDo) {
    struct Case {
        const char* what;
        std::function<void(KivObject&)> record;
        bool ownAddress;
        unsigned short user;
        Answers expected;
    };
    // SV 7 and SV 8 are both asked because an object mask covers the two alike, while a record for
    // SV 7 must leave SV 8 closed. Neither 0x10000 nor 0x30000 contains bit 0x1, so seesChild
    // stays false in those rows.
    const Case cases[] = {
        {"user 2, fresh object", [](KivObject&) {}, false, 2, {false, false, false, false, false, 0}},
        {"the object's own address", [](KivObject&) {}, true, 2, {true, true, true, true, true, 0xFFFFFFFF}},
        {"user 1", [](KivObject&) {}, false, 1, {true, true, true, true, true, 0xFFFFFFFF}},
        {"object mask 0x10000",
         [](KivObject& o) { o.getSecurity().setUserPermissions(2, 0x10000); },
         false,
         2,
         {false, true, false, true, false, 0x10000}},
        {"SV (7, user 2) = 0x30000",
         [](KivObject& o) { o.getSecurity().setSVUserPermissions(2, 7, 0x30000); },
         false,
         2,
         {false, true, true, false, false, 0x30000}},
    };
    for (auto const& c : cases) {
        Log log;
        TestRoot root("VD", log);
        TestObject* parent = new TestObject(1, "Parent", log);
        root.addChildPO(parent);
        parent->addChildPO(new TestObject(2, "Child", log));
        root.updateMyAddress();
        c.record(*parent);
        NetObjectAddress own(7, 1, 1);
        // The own-address case also runs as user 2, who has no record there, so the address alone
        // must open everything.
        own.getSession().setUserId(c.user);
        InternalAddress internal(c.user);
        GlobalAddress const& r = c.ownAddress ? static_cast<GlobalAddress const&>(own) : internal;
        // The child's own record lets user 2 see it, so only the parent's record decides.
        parent->findChildObject(2u, Admin)->getSecurity().setUserPermissions(2, 1);

        EXPECT_EQ(parent->hasProcessingObject(2u, r), c.expected.seesChild) << c.what;
        EXPECT_EQ(parent->checkSVPermissions(r, 7, 0x10000), c.expected.readsSv7) << c.what;
        EXPECT_EQ(parent->checkSVPermissions(r, 7, 0x20000), c.expected.setsSv7) << c.what;
        EXPECT_EQ(parent->checkSVPermissions(r, 8, 0x10000), c.expected.readsSv8) << c.what;
        EXPECT_EQ(parent->checkSVPermissions(r, 8, 0x20000), c.expected.setsSv8) << c.what;
        EXPECT_EQ(parent->getSVPermissions(r, 7), c.expected.svPermissions7) << c.what;
    }
}

TEST(ObjectPermissions, ObjectMasksNeedEveryAskedBit) {
    KivObject object(3);
    object.getSecurity().setUserPermissions(2, 1);
    // Asking for 3 with 1 recorded leaves bit 0x2 unmet, and a partial match is refused.
    EXPECT_FALSE(object.checkPermissions(user2, 3));
    EXPECT_TRUE(object.checkPermissions(user2, 1));
    EXPECT_EQ(object.getPermissions(user2), 1u);
    EXPECT_EQ(object.getPermissions(Admin), 0xFFFFFFFFu);
    // A user without a record gets an empty mask, not an error.
    EXPECT_EQ(object.getPermissions(InternalAddress(7)), 0u);
}

TEST(ObjectPermissions, ListsAndLookupsShowOnlyWhatTheRequesterMaySee) {
    Log log;
    TestRoot root("VD", log);
    root.getSecurity().setUserPermissions(2, 1);
    TestObject* open = new TestObject(1, "Open", log);
    TestObject* hidden = new TestObject(2, "Hidden", log);
    root.addChildPO(open);
    root.addChildPO(hidden);
    open->getSecurity().setUserPermissions(2, 1);

    std::vector<unsigned int> ids;
    root.getObjectIds(ids, user2);
    // The root lists its own id 0 as well; id 2 is left out because Hidden has no record for user
    // 2.
    EXPECT_EQ(ids, (std::vector<unsigned int>{0, 1}));
    EXPECT_THROW(root.findChildObject(2u, user2), BadObjectException);
    // By name only the parent's bit counts.
    EXPECT_EQ(root.findChildObject("Hidden", user2, true), hidden);
    EXPECT_TRUE(root.hasProcessingObject("hidden", user2, false));

    // Open keeps its own bit 0x1, so these failures come from the parent's record alone.
    root.getSecurity().setUserPermissions(2, 0);
    EXPECT_THROW(root.findChildObject("Open", user2, true), BadObjectException);
    EXPECT_FALSE(root.hasProcessingObject("Open", user2, true));
}

TEST(ObjectPermissions, AskingLeavesTheRecordsCacheAlone) {
    KivObject object(3);
    object.getSecurity().setUserPermissions(2, 0x10000);
    object.getSecurity().setSVUserPermissions(2, 4, 0x20000);
    EXPECT_TRUE(object.checkSVPermissions(user2, 4, 0x20000));
    // The object's 0x10000 and the SV's 0x20000 add up to 0x30000 for SV 4. Were that sum stored
    // back as the user's object mask, the next question about SV 5 would wrongly succeed.
    EXPECT_TRUE(object.checkSVPermissions(user2, 4, 0x30000));
    EXPECT_FALSE(object.checkSVPermissions(user2, 5, 0x20000));
    EXPECT_EQ(object.getSVPermissions(user2, 4), 0x30000u);
}
