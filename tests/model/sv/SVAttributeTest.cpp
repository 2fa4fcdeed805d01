/*
 * Drives the attribute access of a state variable, by numeric id and by name, against a definition
 * made of plain fields and an owner that logs what it is told. A test builds its own SV, reads or
 * sets attributes as KivValue, then compares the getters and the owner's log. The cases go from
 * plain reads, through unknown ids and ignored sets, to accepted sets with and without an owner.
 * Where a test expects an empty log, it shows that the SV kept quiet as well as unchanged.
 */
#include <gtest/gtest.h>

#include "model/sv/BadAttributeException.h"
#include "tests/model/sv/SVTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using svtest::Fixture;
using svtest::requester;
using testsupport::messageOf;

TEST(SVAttributes, EachIdReadsItsOwnTypeAndValue) {
    Fixture<float> f(-1.0f, 9.0f, 2.0f);
    f.sv.setName("Level");
    // The owner or-s its 0x4 into the definition's 0x10000, so id 5 and the name "Flags" must both
    // give 0x10004.
    f.definition.flags = 0x10000;
    f.owner.addedFlags = 0x4;
    struct Case {
        unsigned short id;
        KivValue expected;
    };
    const Case cases[] = {
        {1, KivValue(KivString("Level"))},
        {2, KivValue(-1.0f)},
        {3, KivValue(9.0f)},
        {4, KivValue(0u)},
        {5, KivValue(0x10004u)},
        {6, KivValue(2.0f)},
        {7, KivValue(0u)},
        {8, KivValue(0u)},
        {9, KivValue(0u)},
        {10, KivValue(static_cast<unsigned short>(1))},
    };
    for (auto const& c : cases) {
        KivValue v = f.sv.getAttributeAsKivValue(c.id);
        EXPECT_EQ(v.getKivDataType(), c.expected.getKivDataType()) << c.id;
        EXPECT_EQ(v, c.expected) << c.id;
    }
    EXPECT_EQ(f.sv.getAttributeAsKivValue("Flags"), KivValue(0x10004u));
    EXPECT_EQ(f.sv.getAttributeAsKivValue("Instance_Flags"), KivValue(static_cast<unsigned short>(1)));
}

TEST(SVAttributes, UnknownIdsAndNamesAreNotFound) {
    Fixture<float> f(0.0f, 9.0f, 2.0f);
    EXPECT_EQ(messageOf<BadAttributeException>([&] { f.sv.getAttributeAsKivValue(11); }),
              "Attribute not found. Attrib id = 11");
    EXPECT_EQ(messageOf<BadAttributeException>([&] { f.sv.getAttributeAsKivValue(0); }),
              "Attribute not found. Attrib id = 0");
    EXPECT_EQ(messageOf<BadAttributeException>(
                  [&] { f.sv.setAttributeFromKivValue(11, KivValue(1.0f), requester); }),
              "Attribute not found. Attrib id = 11");
    EXPECT_EQ(messageOf<BadAttributeException>([&] { f.sv.getAttributeAsKivValue("min"); }),
              "Attribute not found. Attrib name = min");
    // The set by name takes "Max" in a later test but not "Maximum"; the message carries the name
    // in place of the id.
    EXPECT_EQ(messageOf<BadAttributeException>(
                  [&] { f.sv.setAttributeFromKivValue("Maximum", KivValue(1.0f), requester); }),
              "Attribute not found. Attrib name = Maximum");
    EXPECT_EQ(f.owner.take(), "");
}

TEST(SVAttributes, ReadOnlyIdsAndValuesOfAnotherTypeDoAndReportNothing) {
    Fixture<float> f(0.0f, 9.0f, 2.0f);
    // Taken before the ignored sets, so that the equal figure afterwards shows that they left
    // nothing behind that getMemoryUse counts.
    unsigned int bare = f.sv.getMemoryUse();
    f.sv.setAttributeFromKivValue("Flags", KivValue(7u), requester);
    // 1.0 is a double and the SV holds float, so the set is dropped without an exception. The int
    // given as name and the unsigned int given as instance flags are dropped likewise.
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_MIN, KivValue(1.0), requester);
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_INSTANCE_NAME, KivValue(5), requester);
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_INSTANCE_FLAGS, KivValue(6u), requester);
    for (unsigned short id : {4, 5, 7, 8, 9}) f.sv.setAttributeFromKivValue(id, KivValue(0u), requester);
    EXPECT_EQ(f.owner.take(), "");
    EXPECT_EQ(f.sv.getMemoryUse(), bare);
    EXPECT_EQ(f.sv.getMin(), 0.0f);
    // "Gain5" is the definition's "Gain" followed by the SV id 5: the SV still has no name of its
    // own.
    EXPECT_EQ(f.sv.getName(), "Gain5");
    EXPECT_EQ(f.sv.getInstanceFlags(), 1);
}

TEST(SVAttributes, AcceptedSetsChangeTheAttributeAndTellTheOwner) {
    Fixture<float> f(0.0f, 9.0f, 2.0f);
    f.sv.setAttributeFromKivValue("Instance_Name", KivValue(KivString("Trim")), requester);
    f.sv.setAttributeFromKivValue("Max", KivValue(5.0f), requester);
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_DEFAULT, KivValue(4.0f), requester);
    EXPECT_EQ(f.sv.getName(), "Trim");
    EXPECT_EQ(f.sv.getMax(), 5.0f);
    EXPECT_EQ(f.sv.getDefault(), 4.0f);
    // The value stays at 2, the default at creation; a new default set by id does not move it, and
    // 2 lies below the new max 5.
    EXPECT_EQ(f.sv.getValue(Admin, false), 2.0f);
    EXPECT_EQ(f.owner.take(), "attribute(1,2) attribute(3,2) attribute(6,2)");
}

TEST(SVAttributes, AnAcceptedSetWithoutOwnerHasAlreadyChangedTheAttribute) {
    svtest::FakeDefinition<int> definition(0, 10, 3);
    SV<int> sv(5, definition);
    // getOwner throws here because the definition has no owner. The new default is stored before
    // that, and the exception does not undo it.
    EXPECT_THROW(sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_DEFAULT, KivValue(8), Admin),
                 OwnerNotSetException);
    EXPECT_EQ(sv.getDefault(), 8);
}
