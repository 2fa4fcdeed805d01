/*
 * Pins down what an SV does when its value, limits, flags and names are set or read, by checking
 * both the state it ends in and the calls its fake owner recorded. A Fixture takes the minimum,
 * maximum and default; a test then adjusts the owner's permission and validation switches or the
 * definition, and drives the SV. The owner's take() returns the calls recorded since the last
 * take() and empties the record, so entries left by set-up must be drained before the step under
 * test. Values are inspected as Admin with notify off, which leaves no entry in that record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/values/KivBlock.h"
#include "model/sv/SecurityException.h"
#include "tests/model/sv/SVTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using svtest::Fixture;
using svtest::requester;
using testsupport::messageOf;

namespace {
const float kProtocolNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// --- setValue: range check and the changed flag ---

TEST(SVValueProtocol, NumericalValuesAreClampedAndTheChangedFlagComparesTheStoredValue) {
    Fixture<unsigned char> f(0, 100, 0);
    // 200 is stored as 100. The second 200 is clamped to 100 again and equals what is stored, so
    // it reports false, although the given value differs from the stored one. The 2 in each entry
    // stands for the requester.
    f.sv.setValue(200, requester, true);
    EXPECT_EQ(f.sv.getValue(Admin, false), 100);
    f.sv.setValue(200, requester, true);
    EXPECT_EQ(f.owner.take(), "change(true,2) change(false,2)");

    Fixture<float> nan(0.0f, 10.0f, 0.0f);
    // NaN is neither below 0 nor above 10, so the clamp lets it through. It is also unequal to
    // itself, so storing it a second time counts as a change again.
    nan.sv.setValue(kProtocolNaN, requester, true);
    nan.sv.setValue(kProtocolNaN, requester, true);
    EXPECT_TRUE(std::isnan(nan.sv.getValue(Admin, false)));
    EXPECT_EQ(nan.owner.take(), "change(true,2) change(true,2)");
}

TEST(SVValueProtocol, NonNumericalValuesOutsideTheLimitsAreStoredAsGiven) {
    Fixture<KivString> text("b", "c", "b");
    text.sv.setValue("zzz", requester, true);
    EXPECT_EQ(text.sv.getValue(Admin, false), "zzz");

    // The braces matter: with parentheses, three KivBlock() arguments would be parsed as the
    // declaration of a function.
    Fixture<KivBlock> block{KivBlock(), KivBlock(), KivBlock()};
    KivBlock bytes;
    bytes.push_back(9);
    block.sv.setValue(bytes, requester, true);
    EXPECT_EQ(block.sv.getValue(Admin, false), bytes);

    // A long long is not range-checked either: the value is far below the minimum of 0, and too
    // large for 32 bits, yet comes back whole.
    Fixture<long long> wide(0, 10, 0);
    wide.sv.setValue(-5000000000LL, requester, true);
    EXPECT_EQ(wide.sv.getValue(Admin, false), -5000000000LL);
}

TEST(SVValueProtocol, AValueAtOrBelowTheMinimumBecomesTheLowerOutValueWhenTheSVUsesIt) {
    Fixture<int> f(0, 10, 5);
    ControlLaw<int> law = lawtest::law<int>(-200, 200, lawtest::outValue(-101, "Off"));
    f.definition.law = &law;
    f.sv.setInstanceFlags(SVBase::INSTANCE_FLAG_USE_MIN_OUT, requester);
    // One value below the minimum and one exactly on it, since the bound itself counts as out.
    for (int given : {-3, 0}) {
        // Puts an ordinary value back first, so the second round cannot pass on the -101 left by
        // the first.
        f.sv.setValue(5, Admin, false);
        f.sv.setValue(given, requester, false);
        EXPECT_EQ(f.sv.getValue(Admin, false), -101) << given;
    }
}

// --- The order of permission, disabled test, validation, range check and notice ---

TEST(SVValueProtocol, WithoutNotifyNothingIsValidatedOrReportedButPermissionDisabledAndClampStillApply) {
    Fixture<unsigned char> f(0, 100, 0);
    // The owner would validate, yet the record stays empty below: notify being off skips the
    // validator as well as the change notice.
    f.owner.validating = true;
    f.sv.setValue(150, requester, false);
    EXPECT_EQ(f.sv.getValue(Admin, false), 100);
    EXPECT_EQ(f.owner.take(), "");

    f.owner.maySet = false;
    EXPECT_EQ(messageOf<SecurityException>([&] { f.sv.setValue(3, requester, false); }),
              "Security exception : user cannot set sv");
    f.owner.maySet = true;
    f.sv.setEnabled(false, Admin);
    f.owner.take();
    // The owner still validates, so the disabled SV drops this set without an exception and keeps
    // 100.
    f.sv.setValue(3, requester, false);
    EXPECT_EQ(f.sv.getValue(Admin, false), 100);
}

TEST(SVValueProtocol, ASensorIsReportedButNotValidated) {
    Fixture<int> f(0, 100, 0);
    f.owner.validating = true;
    f.definition.flags = SVBase::FLAG_SENSOR;
    f.sv.setValue(40, requester, true);
    EXPECT_EQ(f.owner.take(), "change(true,2)");

    // The sensor flag is looked up in the definition at each set, so clearing it brings validation
    // back for the same SV.
    f.definition.flags = 0;
    f.sv.setValue(50, requester, true);
    EXPECT_EQ(f.owner.take(), "validate(50,2) change(true,2)");
}

TEST(SVValueProtocol, ADisabledSVUnderAValidatingOwnerIgnoresSetsAfterThePermissionTest) {
    Fixture<int> f(0, 100, 7);
    f.sv.setEnabled(false, Admin);
    f.owner.take();

    // Without validation the disabled flag does not matter.
    f.sv.setValue(8, requester, true);
    EXPECT_EQ(f.sv.getValue(Admin, false), 8);
    f.owner.take();

    f.owner.validating = true;
    // Dropped before the validator is asked: the value stays 8 and not even a validate entry is
    // recorded.
    f.sv.setValue(9, requester, true);
    EXPECT_EQ(f.sv.getValue(Admin, false), 8);
    EXPECT_EQ(f.owner.take(), "");
    int trial = 50;
    f.sv.peekSetValue(trial, requester);
    EXPECT_EQ(trial, 50);

    // Permission comes before the disabled test. In the other order this set would return quietly
    // instead of throwing.
    f.owner.maySet = false;
    EXPECT_THROW(f.sv.setValue(9, requester, true), SecurityException);
}

TEST(SVValueProtocol, AValidatorThatChangesTheTypeStoresNothing) {
    Fixture<int> f(0, 100, 7);
    f.owner.validating = true;
    // Replaces the int with a double. The type is checked after the validator returns and before
    // anything is stored, so the record holds the validate entry but no change entry.
    f.owner.validator = [](KivValue& v) { v = KivValue(1.5); };
    EXPECT_EQ(messageOf<KivValueTypeException>([&] { f.sv.setValue(9, requester, true); }),
              "KivValue type missmatch");
    EXPECT_EQ(f.sv.getValue(Admin, false), 7);
    EXPECT_EQ(f.owner.take(), "validate(9,2)");

    int trial = 3;
    // The caller's variable is written only once the validator's answer has passed the type check,
    // so a throw leaves it at 3.
    EXPECT_THROW(f.sv.peekSetValue(trial, requester), KivValueTypeException);
    EXPECT_EQ(trial, 3);
}

TEST(SVValueProtocol, SetValueValidatesTheGivenValueWherePeekValidatesTheClampedOne) {
    Fixture<int> f(0, 10, 0);
    f.owner.validating = true;
    f.sv.setValue(50, requester, true);
    EXPECT_EQ(f.owner.take(), "validate(50,2) change(true,2)");
    EXPECT_EQ(f.sv.getValue(Admin, false), 10);

    // The validator has the last word in a trial set: its answer is not range-checked again.
    f.owner.validator = [](KivValue& v) { v.getRef<int>() += 100; };
    int trial = 50;
    // 50 is clamped to 10, the validator is given 10 and makes it 110, and 110 is handed back
    // although the maximum is 10. The stored value is not involved.
    f.sv.peekSetValue(trial, requester);
    EXPECT_EQ(f.owner.take(), "validate(10,2)");
    EXPECT_EQ(trial, 110);
    EXPECT_EQ(f.sv.getValue(Admin, false), 10);
}

TEST(SVValueProtocol, ReadsNeedReadPermissionAndATrialWithoutItChangesNothing) {
    Fixture<int> f(0, 10, 4);
    f.owner.validating = true;
    f.owner.mayRead = false;
    EXPECT_EQ(messageOf<SecurityException>([&] { f.sv.getValue(requester, true); }),
              "Security exception : user cannot read sv");
    int trial = 50;
    // Unlike getValue, a trial without read permission does not throw: it returns before the
    // clamp, so 50 is not even cut to 10.
    f.sv.peekSetValue(trial, requester);
    EXPECT_EQ(trial, 50);
    EXPECT_EQ(f.owner.take(), "");

    // A requester who may read but not set still gets the trial.
    f.owner.mayRead = true;
    f.owner.maySet = false;
    // The trial variable still holds 50 here, so the 10 below shows that the clamp now ran.
    f.sv.peekSetValue(trial, requester);
    EXPECT_EQ(trial, 10);
    EXPECT_EQ(f.sv.getValue(requester, true), 4);
    EXPECT_EQ(f.owner.take(), "validate(10,2) read(5)");
}

// --- Limits, default and enum texts ---

TEST(SVValueProtocol, RaisingTheMinimumClampsTheValueAsAdmin) {
    Fixture<int> f(0, 100, 10);
    // The value 10 is pulled up to the new minimum. The change is reported with 1, Admin's number,
    // since setMin takes no requester.
    f.sv.setMin(20);
    EXPECT_EQ(f.sv.getValue(Admin, false), 20);
    EXPECT_EQ(f.owner.take(), "change(true,1)");

    // Two notices in a fixed order: first the clamp from 20 to 30, still as Admin, then the
    // attribute change under the requester who asked for it.
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_MIN, KivValue(30), requester);
    EXPECT_EQ(f.sv.getMin(), 30);
    EXPECT_EQ(f.sv.getValue(Admin, false), 30);
    EXPECT_EQ(f.owner.take(), "change(true,1) attribute(2,2)");

    // A limit the value already satisfies reports nothing.
    f.sv.setMax(90);
    EXPECT_EQ(f.owner.take(), "");
    // 25 lies below the minimum of 30 set above as well as below the value; the value follows the
    // new maximum.
    f.sv.setMax(25);
    EXPECT_EQ(f.sv.getValue(Admin, false), 25);
    EXPECT_EQ(f.owner.take(), "change(true,1)");
}

TEST(SVValueProtocol, TheDefaultChangesWithoutTouchingTheValue) {
    Fixture<int> f(0, 100, 10);
    // Moves the value away from both the old default 10 and the new one 60, so a reset to either
    // would show.
    f.sv.setValue(40, Admin, false);
    f.sv.setDefault(60);
    EXPECT_EQ(f.sv.getDefault(), 60);
    EXPECT_EQ(f.sv.getAttributeAsKivValue(SVBase::ATTRIBUTE_DEFAULT), KivValue(60));
    EXPECT_EQ(f.sv.getValue(Admin, false), 40);
    // The new default belongs to this SV alone; its definition keeps 10.
    EXPECT_EQ(f.definition.getDefault(), 10);
}

TEST(SVValueProtocol, OnlyEnumTextsThatDifferFromTheDefinitionMakeAnOverride) {
    Fixture<int> f(0, 100, 10);
    f.definition.enums = {"Off", "On"};
    // Memory use serves as the probe: it grows by exactly one SVOverride when the SV makes an
    // override, and stays put otherwise.
    unsigned int bare = f.sv.getMemoryUse();
    f.sv.setEnums({"Off", "On"});
    EXPECT_EQ(f.sv.getMemoryUse(), bare);

    // A difference in case alone is enough to make the override.
    f.sv.setEnums({"Off", "on"});
    EXPECT_EQ(f.sv.getMemoryUse(), bare + sizeof(SVOverride<int>));
    EXPECT_EQ(f.sv.getEnums(), (std::vector<KivString>{"Off", "on"}));
    EXPECT_EQ(f.definition.enums, (std::vector<KivString>{"Off", "On"}));
    // Once made, the override answers even for the definition's own list.
    f.sv.setEnums({"Off", "On"});
    EXPECT_EQ(f.sv.getEnums(), f.definition.enums);
    EXPECT_EQ(f.sv.getMemoryUse(), bare + sizeof(SVOverride<int>));
}

TEST(SVValueProtocol, MemoryUseCountsTheSVItsInstanceNameAndItsOverride) {
    Fixture<KivString> f("", "", "a long default text that lives on the heap");
    EXPECT_EQ(f.sv.getMemoryUse(), sizeof(SV<KivString>));
    f.sv.setName("Level");
    f.sv.setAlias("an alias is not counted");
    // "Level" counts as its five characters plus one; the alias adds nothing.
    EXPECT_EQ(f.sv.getMemoryUse(), sizeof(SV<KivString>) + 6);
    f.sv.setDefault("x");
    EXPECT_EQ(f.sv.getMemoryUse(), sizeof(SV<KivString>) + 6 + sizeof(SVOverride<KivString>));
    // A ceiling on the size of the object itself: a member added to SV can break this.
    EXPECT_LE(sizeof(SV<float>), 80u);
}

// --- Out values ---

TEST(SVValueProtocol, IsMinOutReadsTheValueOnlyWhenTheLawHasALowerOutValue) {
    Fixture<int> f(0, 10, 0);
    EXPECT_FALSE(f.sv.isMinOut());
    EXPECT_FALSE(f.sv.isMaxOut());
    EXPECT_EQ(f.owner.take(), "");
    // With no law, the out values fall back to the plain limits.
    EXPECT_EQ(f.sv.getMinOut(), 0);
    EXPECT_EQ(f.sv.getMaxOut(), 10);

    ControlLaw<int> law = lawtest::law<int>(-200, 200, lawtest::outValue(-101, "Off"));
    f.definition.law = &law;
    f.sv.setInstanceFlags(SVBase::INSTANCE_FLAG_USE_MIN_OUT, Admin);
    // Drains what setting the flag recorded, so the read(5) below can only come from isMinOut. The
    // 5 is the SV's own number.
    f.owner.take();
    EXPECT_TRUE(f.sv.isMinOut());
    EXPECT_EQ(f.owner.take(), "read(5)");
    EXPECT_EQ(f.sv.getMinOut(), -101);
}

// --- Instance flags and enabling ---

TEST(SVValueProtocol, SettingTheMinOutFlagMovesTheValueButAttributeTenDoesNot) {
    Fixture<int> f(0, 10, 0);
    ControlLaw<int> law = lawtest::law<int>(-200, 200, lawtest::outValue(-101, "Off"));
    f.definition.law = &law;

    // Writing the attribute stores the bits as given. The value sits on the minimum and the
    // min-out bit 0x2 is now on, yet it stays 0.
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_INSTANCE_FLAGS,
                                  KivValue(static_cast<unsigned short>(0x3)), requester);
    EXPECT_EQ(f.sv.getInstanceFlags(), 0x3);
    EXPECT_EQ(f.sv.getValue(Admin, false), 0);
    EXPECT_EQ(f.owner.take(), "attribute(10,2)");

    // Takes bit 0x2 off again; otherwise the next call would find nothing to change and do
    // nothing.
    f.sv.setAttributeFromKivValue(SVBase::ATTRIBUTE_INSTANCE_FLAGS,
                                  KivValue(static_cast<unsigned short>(0x1)), requester);
    f.owner.take();
    // This path adds the bit and then re-applies the range check, so 0 becomes -101. That change
    // is reported as Admin, ahead of the requester's attribute notice.
    f.sv.setInstanceFlags(0x2, requester);
    EXPECT_EQ(f.sv.getValue(Admin, false), -101);
    EXPECT_EQ(f.owner.take(), "change(true,1) attribute(10,2)");
}

TEST(SVValueProtocol, FlagChangesThatChangeNothingDoNothing) {
    Fixture<int> f(0, 10, 0);
    // A new SV starts with only the enabled bit 0x1, so all three calls ask for what already
    // holds.
    f.sv.setInstanceFlags(0x1, requester);
    f.sv.clearInstanceFlags(0x4, requester);
    f.sv.setEnabled(true, requester);
    EXPECT_EQ(f.owner.take(), "");

    f.sv.setEnabled(false, requester);
    EXPECT_EQ(f.sv.getInstanceFlags(), 0);
    EXPECT_FALSE(f.sv.isEnabled());
    EXPECT_EQ(f.owner.take(), "attribute(10,2)");
    // Two bits change in one call, but they make a single notice; the second attribute entry below
    // comes from the clear.
    f.sv.setInstanceFlags(0x5, requester);
    EXPECT_TRUE(f.sv.isEnabled());
    EXPECT_TRUE(f.sv.usesMaxOut());
    f.sv.clearInstanceFlags(0x4, requester);
    EXPECT_FALSE(f.sv.usesMaxOut());
    EXPECT_EQ(f.owner.take(), "attribute(10,2) attribute(10,2)");
}

// --- Without an owner ---

TEST(SVValueProtocol, EveryOperationThatReachesTheOwnerFailsWithoutOne) {
    svtest::FakeDefinition<int> definition(0, 10, 3);
    SV<int> sv(5, definition);
    const char* expected = "SV Owner not set";
    EXPECT_EQ(messageOf<OwnerNotSetException>([&] { sv.setValue(1, Admin, true); }), expected);
    EXPECT_EQ(messageOf<OwnerNotSetException>([&] { sv.getValue(Admin, true); }), expected);
    EXPECT_EQ(messageOf<OwnerNotSetException>([&] { sv.getFlags(); }), expected);
    EXPECT_EQ(messageOf<OwnerNotSetException>([&] { sv.getLocalSVAddress(); }), expected);
    EXPECT_EQ(messageOf<OwnerNotSetException>([&] { sv.setInstanceFlags(0x4, Admin); }), expected);
    // The flags are stored before the owner is reached: 0x4 has joined 0x1 although the call
    // threw, so an exception here does not mean nothing changed.
    EXPECT_EQ(sv.getInstanceFlags(), 0x5);
    // What needs no owner still works.
    EXPECT_EQ(sv.getMin(), 0);
    EXPECT_EQ(sv.getName(), "Gain5");
}

TEST(SVValueProtocol, TheSVAnswersItsIdentityFromItsDefinitionAndOwner) {
    Fixture<int> f(0, 10, 3);
    f.definition.flags = SVBase::FLAG_IN_PRESETS;
    f.owner.addedFlags = SVBase::FLAG_EVENT;
    // The flags are the union of the definition's and those the owner adds, worked out when asked.
    EXPECT_EQ(f.sv.getFlags(), SVBase::FLAG_IN_PRESETS | SVBase::FLAG_EVENT);
    EXPECT_TRUE(f.sv.isEvent());
    EXPECT_TRUE(f.sv.isInPresets());
    EXPECT_FALSE(f.sv.isSensor());
    EXPECT_EQ(f.sv.getLocalSVAddress(), LocalSVAddress(3, 44, 5));
    EXPECT_EQ(f.sv.getClassId(), 100);
    EXPECT_EQ(f.sv.getKivDataType(), KIV_LONG);
    f.sv.startSensorRead();
    EXPECT_EQ(f.owner.take(), "sensor(5)");
}

TEST(SVValueProtocol, TheInstanceNameWinsOverTheDefinitionsEvenWhenEmpty) {
    Fixture<int> f(0, 10, 3);
    EXPECT_EQ(f.sv.getName(), "Gain5");
    // An empty name is still a name that was set, so there is no falling back to "Gain5".
    f.sv.setName("");
    EXPECT_EQ(f.sv.getName(), "");
    f.sv.initBase("Level", "Lvl");
    EXPECT_EQ(f.sv.getName(), "Level");
    EXPECT_EQ(f.sv.getAlias(), "Lvl");
    f.sv.setAlias("");
    EXPECT_EQ(f.sv.getAlias(), "");
}
