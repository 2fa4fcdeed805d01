/*
 * Exercises the user list with its logins and the permission record of an object. Each case starts
 * from a fresh SecurityManager or ObjectSecurity, so user 1 is already there and the first added
 * user gets id 2. The manager turns credentials into sessions and hands out user ids; the record
 * answers permission queries for such ids by combining an object-wide mask with masks per SV. It
 * caches the SV answers, so several cases query first, then change the record and query again.
 */
#include <gtest/gtest.h>

#include "core/OV4Exception.h"
#include "core/streams/KivMemoryStream.h"
#include "model/objects/security/ObjectSecurity.h"
#include "model/objects/security/SecurityManager.h"
#include "model/objects/security/UserNotFoundException.h"
#include "tests/core/StreamTestHelpers.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using rz4test::hex;
using testsupport::messageOf;

// --- Users and logins ---

TEST(SecurityManager, TheBuiltInUserLogsInWithItsPassword) {
    SecurityManager users;
    EXPECT_EQ(users.login("administrator", "quellbrightox").getUserId(), 1);
    // A wrong password, here differing only in case, gives a session of user 0 and no exception;
    // an unknown name throws.
    EXPECT_EQ(users.login("administrator", "Quellbrightox").getUserId(), 0);
    EXPECT_EQ(messageOf([&] { users.login("bob", "x"); }), "User not found : bob");
    // The cast selects the lookup by id rather than the one by name.
    EXPECT_EQ(messageOf([&] { users.findUser(static_cast<unsigned short>(9)); }), "User not found");
    EXPECT_EQ(messageOf([&] { users.logout(Session(9)); }), "User not found");
}

TEST(SecurityManager, TheLoginLimitCountsOpenSessions) {
    SecurityManager users;
    // The last argument is the limit: with 1, a second login yields user 0 until the first session
    // is closed.
    unsigned short id = users.addUser(User("eve", "pw", 1));
    Session first = users.login("eve", "pw");
    EXPECT_EQ(first.getUserId(), id);
    EXPECT_EQ(users.login("eve", "pw").getUserId(), 0);
    users.logout(first);
    EXPECT_EQ(users.login("eve", "pw").getUserId(), id);
    // Logging out nobody or the built-in user changes no count.
    users.logout(Session(0));
    // Sessions of 0 and 1 are ignored without an error, while a session of an unknown user such as
    // 9 throws.
    users.logout(Session(1));
    EXPECT_EQ(users.findUser(id).getLoginCount(), 1u);
}

TEST(SecurityManager, NewUsersGoAfterTheHighestId) {
    SecurityManager users;
    users.addUser(User("a", "", 5));
    users.addUser(User("b", "", 5));
    users.addUser(User("c", "", 5));
    // The three users got 2, 3 and 4. The gaps at 2 and 3 stay unused, as 4 is still the highest
    // id and the next user gets 5.
    users.deleteUser(2);
    users.deleteUser(3);
    EXPECT_EQ(users.findUser("c"), 4);
    EXPECT_EQ(users.addUser(User("d", "", 5)), 5);
    EXPECT_EQ(users.addUser(User("e", "", 5)), 6);
    // Removing the highest id makes it available again: the next id is the current maximum plus
    // one, not a running counter.
    users.deleteUser(6);
    EXPECT_EQ(users.addUser(User("f", "", 5)), 6);
    // Deleting the built-in user or an unknown id is silently ignored.
    users.deleteUser(1);
    users.deleteUser(77);
    EXPECT_EQ(users.findUser("administrator"), 1);
}

TEST(SecurityManager, PastTheLastIdNewUsersTakeTheLowestFreeIdAndNeverNoUser) {
    SecurityManager users;
    // Fills the ids 2 to 65535. The counter has to be wider than 16 bits, or it would wrap to 0
    // and the loop would not end. The shared name shows that names need not be unique.
    for (unsigned int i = 2; i <= 0xFFFF; ++i) users.addUser(User("u", "", 1));
    EXPECT_EQ(messageOf([&] { users.addUser(User("late", "", 1)); }), "No free user id");
    // 40 is freed before 7, yet 7 is handed out first, so the lowest id counts and not the order
    // of deletion.
    users.deleteUser(40);
    users.deleteUser(7);
    EXPECT_EQ(users.addUser(User("x", "", 1)), 7);
    EXPECT_EQ(users.addUser(User("y", "", 1)), 40);
    EXPECT_EQ(users.findUser("y"), 40);
    EXPECT_EQ(messageOf([&] { users.findUser(static_cast<unsigned short>(0)); }), "User not found");
}

// --- Object permissions ---

TEST(ObjectSecurity, AFreshRecordGrantsOnlyTheBuiltInUser) {
    ObjectSecurity record;
    EXPECT_EQ(record.getUserPermissions(1, 0x30000), 0x30000u);
    EXPECT_EQ(record.getUserPermissions(0, 0x30000), 0u);
    EXPECT_EQ(record.getUserPermissions(7, 0x30000), 0u);
    EXPECT_EQ(record.getSVUserPermissions(7, 3, 0x10000), 0u);
}

TEST(ObjectSecurity, ModificationsSetAndClearBits) {
    ObjectSecurity record;
    record.modifyUserPermissions(5, 3, 1);
    // A bit in both masks ends cleared here: 3 is set, 1 is taken away, and 2 remains.
    EXPECT_EQ(record.getUserPermissions(5, 0xFFFFFFFF), 2u);
    EXPECT_EQ(record.getUserPermissions(4, 0xFFFFFFFF), 0u);
    // In an SV entry, by contrast, a bit in both masks ends set, so 0x10000 survives. The
    // arguments start with user 2 and SV 5.
    record.modifySVUserPermissions(2, 5, 0x10000, 0x10000);
    EXPECT_EQ(record.getSVUserPermissions(2, 5, 0x30000), 0x10000u);
    record.modifySVUserPermissions(2, 5, 0x20000, 0x10000);
    EXPECT_EQ(record.getSVUserPermissions(2, 5, 0x30000), 0x20000u);

    record.deleteUser(2);
    record.deleteUser(5);
    EXPECT_EQ(record.getSVUserPermissions(2, 5, 0x30000), 0u);
    EXPECT_EQ(record.getUserPermissions(5, 0xFFFFFFFF), 0u);
}

TEST(ObjectSecurity, ACachedAnswerHoldsForEveryMaskAndDiesWithAChange) {
    ObjectSecurity record;
    record.setUserPermissions(2, 0x10000);
    record.setSVUserPermissions(2, 4, 0x20000);
    // Asks for one bit first, so that a cache holding the masked answer would be exposed by the
    // next line: the full value is 0x10000 from the object joined with 0x20000 from the SV.
    EXPECT_EQ(record.getSVUserPermissions(2, 4, 0x20000), 0x20000u);
    EXPECT_EQ(record.getSVUserPermissions(2, 4, 0x30000), 0x30000u);
    EXPECT_EQ(record.getSVUserPermissions(2, 4, 0x40000), 0u);

    // A change to the object-wide mask must also void the cached SV answer, which was built from
    // it; only the SV's own 0x20000 is left.
    record.setUserPermissions(2, 0);
    EXPECT_EQ(record.getSVUserPermissions(2, 4, 0x30000), 0x20000u);
    record.setSVUserPermissions(2, 4, 0);
    EXPECT_EQ(record.getSVUserPermissions(2, 4, 0x30000), 0u);
}

TEST(ObjectSecurity, ReadingARecordDropsAnswersCachedFromTheOldOne) {
    ObjectSecurity record;
    record.setSVUserPermissions(2, 4, 0x20000);
    // This query fills the cache, without which the check after deserialize would prove nothing.
    EXPECT_EQ(record.getSVUserPermissions(2, 4, 0x20000), 0x20000u);
    KivMemoryStream fresh(16);
    ObjectSecurity().serialize(fresh);
    record.deserialize(fresh);
    EXPECT_EQ(record.getSVUserPermissions(2, 4, 0x20000), 0u);
}

TEST(ObjectSecurity, TheStreamFormListsMasksThenEntriesByUserThenSV) {
    KivMemoryStream fresh(16);
    ObjectSecurity().serialize(fresh);
    // Two masks follow the count, none for user 0 and all bits for user 1, then a zero count of SV
    // entries.
    EXPECT_EQ(fresh.getBytes(), hex("00 00 00 02  00 00 00 00  FF FF FF FF  00 00 00 00"));

    ObjectSecurity record;
    record.setSVUserPermissions(3, 1, 0x10000);
    record.setSVUserPermissions(2, 9, 0x20000);
    record.setSVUserPermissions(2, 4, 0x30000);
    record.setUserPermissions(3, 0x1);
    KivMemoryStream out(16);
    record.serialize(out);
    // Four masks for users 0 to 3, with 0 filling the gap at user 2, then three entries of SV id,
    // user id and mask. They were set as (3,1), (2,9), (2,4) but are written as (2,4), (2,9),
    // (3,1).
    EXPECT_EQ(out.getBytes(), hex("00 00 00 04  00 00 00 00  FF FF FF FF  00 00 00 00  00 00 00 01"
                                  "  00 00 00 03  00 04 00 02 00 03 00 00  00 09 00 02 00 02 00 00"
                                  "  00 01 00 03 00 01 00 00"));

    ObjectSecurity back;
    back.deserialize(out);
    // User 4 lies past the stored masks, so the round trip is also compared for someone the stream
    // does not mention.
    for (unsigned short user : {0, 1, 2, 3, 4})
        for (unsigned short sv : {1, 4, 9})
            for (unsigned int mask : {0x1u, 0x10000u, 0x20000u, 0x30000u})
                EXPECT_EQ(back.getSVUserPermissions(user, sv, mask),
                          record.getSVUserPermissions(user, sv, mask))
                    << user << " " << sv << " " << mask;
}

TEST(ObjectSecurity, ACountLargerThanTheDataIsRefused) {
    KivMemoryStream in(16);
    // The count announces 0x7FFFFFFF masks, but only four bytes follow it, enough for one.
    rz4test::fill(in, hex("7F FF FF FF 00 00 00 01"));
    EXPECT_THROW(ObjectSecurity().deserialize(in), KivStreamReadException);
}
