/*
 * Drives blocks through writes, sensor reads, locking, sizing, properties, lookup, ownership and
 * streaming. A write stores its value, then updates the hardware unless the block is locked, then
 * tells the owner; a sensor read asks for the update first and takes the value afterwards.
 * LoggingBlock and Owner write to one shared log, so a single string shows both which steps ran
 * and in which order. An owner has to be set before a write that sends a notice, because without
 * one the notice throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "core/streams/KivMemoryStream.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/TypedObjectCreators.h"
#include "model/da/BadDAParameterException.h"
#include "model/structure/StructureBudget.h"
#include "model/structure/wiring/DeviceAbstractionDefinition.h"
#include "tests/model/da/DATestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using namespace datest;
using testsupport::messageOf;

namespace {

using Index = DAParameterIndex;
// This is 4294967295, the largest 32-bit id, so the lock sorts behind the other parameters in id
// order and appears under that number in the notices.
unsigned int const kLock = PARAMETER_LOCK_DEPTH;

/// The stream of a block: count, type, name, then each given parameter as id, code and body, then no
/// properties.
Bytes blockStream(std::vector<DAParameterBase*> const& parameters) {
    KivMemoryStream out(0);
    out.writeKivULong(static_cast<unsigned int>(parameters.size()));
    out.writeKivULong(7);
    out.writeKivString("EQ");
    for (DAParameterBase* p : parameters) {
        out.writeKivULong(p->getId());
        // The code comes before the body because a reader needs it to choose which kind of
        // parameter to create.
        out.writeKivUByte(p->getKivDataType());
        p->serialize(out);
    }
    out.writeKivULong(0);
    return out.getBytes();
}

// Has the id, name, flags and unsigned type of the lock a block makes for itself, so a block
// reading it from a stream can accept it as its lock.
DAParameter<unsigned int> lockParameter() {
    return DAParameter<unsigned int>(kLock, "lock", 4, 0, 0u, 0xFFFFFFFFu, 0u, 1, 1, "", "");
}

/// A block of type 7 with one Float32 parameter 1 of the given flags, owned by `owner`.
struct OneParameter {
    explicit OneParameter(unsigned int flags) : type(7, "eq") {
        type.addParameterDefinition(new ParameterDefinition<float>(1, "gain", flags));
        block = std::make_unique<LoggingBlock>(9, type, log);
        owner = std::make_unique<Owner>(log);
        // Writes and locks send notices to this owner; without it they would throw.
        block->setParentPO(owner.get());
    }
    // The block keeps a reference to the log, so the log is declared before it and is destroyed
    // after it.
    TestType type;
    Log log;
    std::unique_ptr<LoggingBlock> block;
    std::unique_ptr<Owner> owner;
};

// --- The bare block and its lock ---

TEST(DeviceAbstractionTest, ABlockOfAnUnregisteredTypeHasOnlyItsUnlockedLockAndStreamsIt) {
    DeviceAbstractionInterface type(7, "unknown");
    DeviceAbstraction da(3, "EQ", type, nullptr);
    ASSERT_EQ(da.getParameterMap().size(), 1u);
    DAParameterBase& lock = da.getParameterBase(kLock);
    EXPECT_EQ(lock.getName(), "lock");
    EXPECT_EQ(lock.getFlags(), 4u);
    EXPECT_EQ(lock.getKivDataType(), KIV_ULONG);
    EXPECT_EQ(da.getParameterAsDouble(kLock, Index()), 0.0);
    EXPECT_FALSE(da.isLocked());
    EXPECT_EQ(da.getType(), 7u);

    // Same layout as blockStream: count 1, type 7, a length and "EQ", then the lock's id, its code
    // and the start of its body, which repeats name and id.
    std::string const head =
        "00000001 00000007 00000002 4551 FFFFFFFF 05 00000004 6C6F636B FFFFFFFF 00000001";
    std::string const shape = "00000001 00000001 00000001";
    std::string const options = "00000004 00000000 00000000 00000000 00000000 FFFFFFFF 00000000 00000001";
    Bytes const expected = hex((head + shape + "00" + options + "00000000 00000000").c_str());
    // 35 bytes of head, 12 of shape, 1 single byte, 32 of options, then 4 for the value and 4 for
    // the property count give 88.
    EXPECT_EQ(expected.size(), 88u);
    EXPECT_EQ(written(da), expected);

    Log log;
    Owner owner(log);
    da.setParentPO(&owner);
    da.lock();
    EXPECT_TRUE(da.isLocked());
    // Locking changes two places: the byte behind the shape goes from 00 to 01, and the value word
    // from 0 to 1. The last word, the property count, stays 0.
    EXPECT_EQ(written(da), hex((head + shape + "01" + options + "00000001 00000000").c_str()));
    EXPECT_EQ(take(log), "notice 3,4294967295,0,0");
}

TEST(DeviceAbstractionTest, LockWithoutAnOwnerThrowsAfterTheDepthIsStored) {
    DeviceAbstractionInterface type(7, "unknown");
    DeviceAbstraction da(3, "EQ", type, nullptr);
    // The depth is stored before the owner is told, so the exception does not undo the lock. A
    // caller that catches it still has a locked block at depth 1.
    EXPECT_EQ(messageOf([&] { da.lock(); }), "PO parent not set.");
    EXPECT_EQ(da.getParameterAsDouble(kLock, Index()), 1.0);
    EXPECT_TRUE(da.isLocked());
}

// --- The write path ---

TEST(DeviceAbstractionTest, AWriteUpdatesTheHardwareAndTellsTheOwnerByItsFlags) {
    struct Case {
        const char* what;
        unsigned int flags;
        double value;  // the element holds 0 before
        const char* log;
        bool dirty;
    };
    // An unchanged control is marked dirty but neither updates nor notifies, while an event does
    // both even for an equal value. A silent parameter only stores and marks. A sensor write
    // notifies without updating and leaves the element clean.
    const Case cases[] = {
        {"control changed", 0, 5, "update; notice 9,1,0,0", true},
        {"control unchanged", 0, 0, "", true},
        {"event unchanged", DAParameterBase::FLAG_EVENT, 0, "update; notice 9,1,0,0", true},
        {"silent changed", DAParameterBase::FLAG_SILENT, 5, "", true},
        {"sensor written", DAParameterBase::FLAG_SENSOR, 5, "notice 9,1,0,0", false},
    };
    for (auto const& c : cases) {
        // A new fixture per case, so that each write meets an element holding 0 and "changed" and
        // "unchanged" mean what the table says.
        OneParameter f(c.flags);
        f.block->setParameterFromDouble(1, c.value, Index());
        EXPECT_EQ(take(f.log), c.log) << c.what;
        EXPECT_EQ(f.block->getParameterBase(1).isDirty(Index(), false), c.dirty) << c.what;
        EXPECT_EQ(f.block->getParameterBase(1).getValueAsDouble(Index()), c.value) << c.what;
    }
}

TEST(DeviceAbstractionTest, EveryWriteFormGoesThroughTheSamePath) {
    OneParameter f(0);
    // The values 2, 3 and 4 all differ from the one before, since a control written with its
    // present value would log nothing.
    f.block->setParameterFromKivValue(1, KivValue(2.0f), Index());
    f.block->setParameterFromString(1, "3", Index());
    f.block->setParameterFromDouble("gain", 4, Index());
    EXPECT_EQ(take(f.log), "update; notice 9,1,0,0; update; notice 9,1,0,0; update; notice 9,1,0,0");
    EXPECT_EQ(f.block->getParameterAsString(1, Index()), "4");
    EXPECT_EQ(f.block->getParameterAsDouble("gain", Index()), 4.0);
    EXPECT_EQ(f.block->getParameterAsKivValue(1, Index()).get<float>(), 4.0f);
    // Reading a control causes no update, unlike reading a sensor.
    EXPECT_EQ(take(f.log), "");
}

TEST(DeviceAbstractionTest, LockedWritesReachTheHardwareOnceAtTheLastUnlock) {
    OneParameter f(0);
    f.block->lock();
    f.block->setParameterFromDouble(1, 1, Index());
    f.block->setParameterFromDouble(1, 2, Index());
    f.block->unlock();
    // The first notice is the depth going to 1, the next two are the writes, which reach the owner
    // at once. The update waits for the unlock and runs before the notice that the depth is back
    // at 0.
    EXPECT_EQ(take(f.log),
              "notice 9,4294967295,0,0; notice 9,1,0,0; notice 9,1,0,0; update; notice 9,4294967295,0,0");
    EXPECT_EQ(f.block->updates, 1);
    EXPECT_FALSE(f.block->isLocked());

    // Nested: only the outermost unlock updates.
    f.block->lock();
    // The depth goes 1, 2, then back to 1 at the first unlock, where the block is still locked and
    // the update count stays at 1. Only the step to 0 raises it to 2.
    f.block->lock();
    f.block->setParameterFromDouble(1, 3, Index());
    f.block->unlock();
    EXPECT_TRUE(f.block->isLocked());
    EXPECT_EQ(f.block->updates, 1);
    f.block->unlock();
    EXPECT_EQ(f.block->updates, 2);
    take(f.log);

    // A last unlock with nothing pending does not update.
    f.block->lock();
    f.block->unlock();
    EXPECT_EQ(take(f.log), "notice 9,4294967295,0,0; notice 9,4294967295,0,0");

    // The deepest lock stays locked rather than wrapping round to unlocked.
    f.block->setParameterFromDouble(kLock, 4294967295.0, Index());
    f.block->lock();
    EXPECT_TRUE(f.block->isLocked());
    EXPECT_EQ(f.block->getParameterAsDouble(kLock, Index()), 4294967295.0);
}

TEST(DeviceAbstractionTest, UnlockAtDepthZeroDoesNothingAtAll) {
    OneParameter f(0);
    // Counting down from 0 would wrap to 4294967295 and leave the block locked. The call must also
    // skip the notice and the dirty mark, not just keep the value.
    f.block->unlock();
    EXPECT_EQ(take(f.log), "");
    EXPECT_EQ(f.block->getParameterAsDouble(kLock, Index()), 0.0);
    EXPECT_FALSE(f.block->isDirty(kLock, Index(), false));
}

TEST(DeviceAbstractionTest, ASensorReadMarksItsElementAndUpdatesBeforeTheValueUnlessLocked) {
    OneParameter f(DAParameterBase::FLAG_SENSOR);
    // The element holds 0 until the read marks it dirty and LoggingBlock's update fills it with
    // 7.5. Taking the value before the update would return the old 0.
    EXPECT_EQ(f.block->getParameterAsDouble(1, Index()), 7.5);
    EXPECT_EQ(take(f.log), "update");
    EXPECT_FALSE(f.block->isDirty(1, Index(), false));  // the hardware collected it

    f.block->reading = 2.5;
    f.block->lock();
    take(f.log);
    // While locked the read returns the stored 7.5, not the new 2.5, but its mark remains and
    // makes the unlock update the hardware.
    EXPECT_EQ(f.block->getParameterAsDouble(1, Index()), 7.5);
    // Passing false only looks at the mark; the unlock below still finds it set and collects the
    // reading.
    EXPECT_TRUE(f.block->isDirty(1, Index(), false));
    EXPECT_EQ(take(f.log), "");
    f.block->unlock();
    EXPECT_EQ(take(f.log), "update; notice 9,4294967295,0,0");
    // Asking the parameter itself skips the block's read path, so this shows what the unlock
    // stored without causing another update.
    EXPECT_EQ(f.block->getParameterBase(1).getValueAsDouble(Index()), 2.5);

    // startSensorRead and the other read forms ask the same; for a control it does nothing.
    f.block->reading = 1;
    f.block->startSensorRead(1, Index());
    EXPECT_EQ(take(f.log), "update");
    EXPECT_EQ(f.block->getParameterBase(1).getValueAsDouble(Index()), 1.0);
    f.block->reading = 2;
    EXPECT_EQ(f.block->getParameterAsKivValue(1, Index()).get<float>(), 2.0f);
    f.block->reading = 3;
    EXPECT_EQ(f.block->getParameterAsString(1, Index()), "3");
    // One update for each of the two reads; the getParameterBase call added none.
    EXPECT_EQ(take(f.log), "update; update");
    OneParameter control(0);
    control.block->startSensorRead(1, Index());
    EXPECT_EQ(take(control.log), "");
    EXPECT_FALSE(control.block->isDirty(1, Index(), false));
}

TEST(DeviceAbstractionTest, PushParametersResendsEveryElementInIdOrderRowByRowLockLast) {
    TestType type(7, "eq");
    type.addParameterDefinition(new ParameterDefinition<int>(3, "matrix", 0, 2, 2));
    type.addParameterDefinition(new ParameterDefinition<int>(2, "quiet", DAParameterBase::FLAG_SILENT));
    type.addParameterDefinition(new ParameterDefinition<int>(1, "gain"));
    Log log;
    LoggingBlock block(9, type, log);
    Owner owner(log);
    block.setParentPO(&owner);
    block.pushParameters();
    // Values that never changed are sent too, each with its own update and notice. In the 2 by 2
    // matrix x runs before y. Parameter 2 is silent and leaves no trace, and the lock gives a
    // notice but no update.
    EXPECT_EQ(
        take(log),
        "update; notice 9,1,0,0; "
        "update; notice 9,3,0,0; update; notice 9,3,1,0; update; notice 9,3,0,1; update; notice 9,3,1,1; "
        "notice 9,4294967295,0,0");
}

// --- Sizes from properties ---

TEST(DeviceAbstractionTest, OptionsInitSizesParametersFromTheirOptionProperties) {
    struct Case {
        const char* what;
        bool present;
        double w;
        unsigned int width;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // A value that is absent, not a number, below 1 or too large for 32 bits gives width 1, not
    // the defined width 2. 2^32 is the first value past the range and would become 0 if simply cut
    // to 32 bits. Fractions are cut, so 5.9 gives 5.
    const Case cases[] = {
        {"4", true, 4, 4},         {"absent", false, 0, 1},      {"NaN", true, nan, 1},
        {"-3", true, -3, 1},       {"1e12", true, 1e12, 1},      {"2^32", true, 4294967296.0, 1},
        {"5.9 cut", true, 5.9, 5}, {"0 taken as 1", true, 0, 1},
    };
    for (auto const& c : cases) {
        TestType type(7, "eq");
        type.addParameterDefinition(new ParameterDefinition<int>(1, "bands", 0, 2, 3, "w", ""));
        type.addParameterDefinition(new ParameterDefinition<int>(2, "fixed", 0, 2, 3));
        type.addParameterDefinition(new ParameterDefinition<int>(3, "rows", 0, 2, 3, "", "h"));
        if (c.present) type.setDefault("w", KivValue(c.w));
        // An unsigned property works as a size just as the double values of "w" do.
        type.setDefault("h", KivValue(4u));
        DeviceAbstraction da(1, "eq", type, nullptr);
        da.optionsInit();
        EXPECT_EQ(da.getParameterBase(1).getWidth(), c.width) << c.what;
        EXPECT_EQ(da.getParameterBase(1).getHeight(), 3u) << c.what;
        // The height has no option and stays 3, so width 4 gives 12 elements and a width that
        // falls back to 1 gives 3.
        EXPECT_EQ(da.getParameterBase(1).getCount(), c.width * 3) << c.what;
        EXPECT_EQ(da.getParameterBase(2).getCount(), 6u) << c.what;
        EXPECT_EQ(da.getParameterBase(3).getWidth(), 2u) << c.what;
        EXPECT_EQ(da.getParameterBase(3).getHeight(), 4u) << c.what;
    }
}

TEST(DeviceAbstractionTest, OptionsInitInsideAnExpansionPaysForTheElementsFirst) {
    TestType type(7, "eq");
    type.addParameterDefinition(new ParameterDefinition<int>(1, "bands", 0, 2, 1, "w", ""));
    // 3e9 still fits in 32 bits, so it counts as a valid width and is not reduced to 1; the budget
    // is what stops it.
    type.setDefault("w", KivValue(3e9));
    DeviceAbstraction da(1, "eq", type, nullptr);
    {
        StructureBudget expansion(StructureBudget::EXPANSION);
        EXPECT_EQ(messageOf([&] { da.optionsInit(); }), "Expansion limit exceeded");
    }
    // The limit is checked before the resize, so the failure leaves the block with its defined 2
    // by 1 elements.
    EXPECT_EQ(da.getParameterBase(1).getCount(), 2u);

    // The instance property replaces the type's default of 3e9, and 600 elements fit within a new
    // expansion budget.
    da.setInstanceProperty("w", KivValue(600.0));
    StructureBudget expansion(StructureBudget::EXPANSION);
    da.optionsInit();
    EXPECT_EQ(da.getParameterBase(1).getCount(), 600u);
}

// --- Properties ---

TEST(DeviceAbstractionTest, PropertiesStartFromTheTypeOverwrittenByTheDefinition) {
    TestType type(7, "eq");
    type.setDefault("a", KivValue(1.0));
    type.setDefault("b", KivValue(2.0));
    DeviceAbstractionDefinition definition(1, 7u, "EQ");
    definition.addProperty("b", KivValue(20.0));
    definition.addProperty("c", KivValue(30.0));
    // "b" exists in both places and the definition's 20 wins over the type's 2; "a" comes from the
    // type alone and "c" from the definition alone.
    DeviceAbstraction da(1, "EQ", type, &definition);
    EXPECT_EQ(da.getDefinition(), &definition);
    EXPECT_EQ(da.getProperty("a", KivValue()).toDouble(), 1.0);
    EXPECT_EQ(da.getProperty("b", KivValue()).toDouble(), 20.0);
    EXPECT_EQ(da.getProperty("c", KivValue()).toDouble(), 30.0);
    EXPECT_EQ(da.getProperty("none", KivValue(-1.0)).toDouble(), -1.0);

    da.setInstanceProperty("b", KivValue(200.0));
    // Adding merges into the existing properties, so a, b and c remain beside d.
    da.addInstanceProperties({{"d", KivValue(4.0)}});
    // The two queries differ on purpose of lookup: getProperty gives the instance's 200, while
    // getProperties below reports the definition's 20.
    EXPECT_EQ(da.getProperty("b", KivValue()).toDouble(), 200.0);
    DeviceAbstraction::Properties reported;
    da.getProperties(reported);
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported["a"].toDouble(), 1.0);
    EXPECT_EQ(reported["b"].toDouble(), 20.0);  // the definition speaks for a shared name
    EXPECT_EQ(reported["c"].toDouble(), 30.0);
    EXPECT_EQ(reported["d"].toDouble(), 4.0);

    DeviceAbstraction bare(1, "EQ", type, nullptr);
    // Setting replaces the whole set, so the defaults "a" and "b" taken from the type are gone.
    bare.setInstanceProperties({{"x", KivValue(9.0)}});
    bare.getProperties(reported);
    // The map still held four entries from the earlier call, so a size of 1 also shows that
    // getProperties replaces its content.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported["x"].toDouble(), 9.0);
}

// --- Lookup and address ---

TEST(DeviceAbstractionTest, ParametersAreFoundByIdAndByExactNameFirstInIdOrder) {
    TestType type(7, "eq");
    type.addParameterDefinition(new ParameterDefinition<int>(4, "gain"));
    type.addParameterDefinition(new ParameterDefinition<int>(2, "gain"));
    type.addParameterDefinition(new ParameterDefinition<int>(5, "mute"));
    DeviceAbstraction da(1, "eq", type, nullptr);
    // Ids 2 and 4 share the name and the lower id is found, although 4 was defined first.
    EXPECT_EQ(da.findParameter("gain"), 2u);
    EXPECT_EQ(da.findParameter("lock"), kLock);
    // Names are case-sensitive. A failed name lookup has no id to report, so its message says 0.
    EXPECT_EQ(messageOf<BadDAParameterException>([&] { da.findParameter("Gain"); }),
              "Control not found. Control ID = 0");
    EXPECT_EQ(messageOf<BadDAParameterException>([&] { da.getParameterBase(6); }),
              "Control not found. Control ID = 6");
    // The lookup fails before anything is stored or sent, so the missing owner plays no part here.
    EXPECT_EQ(messageOf<BadDAParameterException>([&] { da.setParameterFromDouble(6, 1, Index()); }),
              "Control not found. Control ID = 6");
    EXPECT_EQ(messageOf<BadDAParameterException>([&] { da.getParameterAsDouble("none", Index()); }),
              "Control not found. Control ID = 0");

    auto taken = std::make_unique<DAParameter<int>>(5, "other", 0, 0, 0, 1, 0, 1, 1, "", "");
    EXPECT_EQ(messageOf<BadDAParameterException>([&] { da.addParameter(taken.get()); }),
              "Control not found. Control ID = 5");
    EXPECT_EQ(da.getParameterBase(5).getName(), "mute");  // the refused one stays the caller's
}

TEST(DeviceAbstractionTest, TheAddressIsTheOwnersWithTheId) {
    DeviceAbstractionInterface type(7, "unknown");
    DeviceAbstraction da(12, "EQ", type, nullptr);
    LocalDeviceAbstractionAddress address = da.getAddress();
    // Without an owner the address falls back to object (0, 0), whereas getParentObject throws.
    EXPECT_EQ(address.object, LocalObjectAddress(0, 0));
    EXPECT_EQ(address.daId, 12u);
    EXPECT_EQ(messageOf([&] { da.getParentObject(); }), "PO parent not set.");

    Log log;
    Owner owner(log);
    da.setParentPO(&owner);
    EXPECT_EQ(da.getParentObject(), &owner);
    address = da.getAddress();
    EXPECT_EQ(address.object, LocalObjectAddress(3, 44));
    EXPECT_EQ(address.daId, 12u);
}

// --- Ownership of what the block makes ---

TEST(DeviceAbstractionTest, ARefusedParameterIsFreedAndAFailedConstructionFreesEverything) {
    int const before = CountedParameter<int>::live;
    {
        TestType type(7, "eq");
        type.addParameterDefinition(new ParameterDefinition<int>(1, "gain"));
        type.addParameterDefinition(new ParameterDefinition<int>(kLock, "mine"));
        // The type's own parameter under the lock's id collides with the block's lock. C++ does
        // not run the destructor of an object whose constructor throws, so the parameters made up
        // to then must be freed on the way out.
        EXPECT_EQ(messageOf<BadDAParameterException>([&] { DeviceAbstraction da(1, "eq", type, nullptr); }),
                  "Control not found. Control ID = 4294967295");
        EXPECT_EQ(CountedParameter<int>::live, before);
    }
    TestType type(7, "eq");
    type.addParameterDefinition(new ParameterDefinition<int>(1, "gain"));
    DeviceAbstraction da(1, "eq", type, nullptr);
    EXPECT_EQ(CountedParameter<int>::live, before + 1);
    // A second pass makes another parameter 1, which the block refuses. Here addParameters made it
    // and must free it, unlike a direct addParameter call, where the caller keeps the refused one.
    EXPECT_EQ(messageOf<BadDAParameterException>([&] { type.addParameters(da); }),
              "Control not found. Control ID = 1");
    EXPECT_EQ(CountedParameter<int>::live, before + 1);
    // Frees the parameters while the block itself lives on; the count covers the "gain" parameter
    // but not the lock, which is no CountedParameter.
    da.removeParameters();
    EXPECT_EQ(CountedParameter<int>::live, before);
}

TEST(DeviceAbstractionTest, WithoutParametersTheBlockIsNeverLockedAndLockDoesNothing) {
    OneParameter f(0);
    f.block->lock();
    // The depth is 1 at this point, and the lock parameter goes with the others. isLocked must
    // then answer false without touching the freed parameter.
    f.block->removeParameters();
    take(f.log);
    EXPECT_TRUE(f.block->getParameterMap().empty());
    EXPECT_FALSE(f.block->isLocked());
    f.block->lock();
    f.block->unlock();
    f.block->update();
    // Only the direct update call shows up; lock and unlock sent no notices.
    EXPECT_EQ(take(f.log), "update");
}

// --- Stream form ---

TEST(DeviceAbstractionTest, TheStreamListsParametersInIdOrderAndReadsBackIntoABareBlock) {
    // Reading parameters back finds a factory by the type code, so the creators are registered
    // first.
    OV4::registerTypedObjectCreators();
    TestType type(7, "eq");
    type.addParameterDefinition(new ParameterDefinition<int>(2, "bands", 0, 2, 1));
    type.addParameterDefinition(new ParameterDefinition<float>(1, "gain"));
    type.setDefault("w", KivValue(2u));
    DeviceAbstraction da(5, "EQ", type, nullptr);
    // Writes into the parameter itself, past the block's write path, so no owner is needed yet.
    da.getParameterBase(2).setValueFromDouble(3, Index(1, 0));
    Bytes const bytes = written(da);

    KivMemoryStream in(0);
    in.write(bytes.data(), static_cast<unsigned int>(bytes.size()));
    // Two defined parameters and the lock.
    EXPECT_EQ(in.readKivULong(), 3u);
    EXPECT_EQ(in.readKivULong(), 7u);
    KivString name;
    in.readKivString(name);
    EXPECT_EQ(name, "EQ");
    for (unsigned int id : {1u, 2u, kLock}) {
        EXPECT_EQ(in.readKivULong(), id);
        std::unique_ptr<DAParameterBase> p(
            getTypeFactory(static_cast<KivDataType>(in.readKivUByte()))->createDAParameter());
        // Each body has to be read to its exact end, or the next id in the loop would be taken
        // from the wrong place.
        p->deserialize(in);
        EXPECT_EQ(p->getId(), id);
    }

    Log log;
    Owner owner(log);
    // A block made this way has no type and no parameters, not even a lock; all of them come from
    // the stream.
    DeviceAbstraction copy(nullptr);
    EXPECT_FALSE(copy.isLocked());
    readInto(copy, bytes);
    EXPECT_EQ(copy.getType(), 7u);
    EXPECT_EQ(copy.getName(), "EQ");
    // The block's own id is not part of the stream, so the copy does not take over the 5.
    EXPECT_EQ(copy.getId(), 0u);
    EXPECT_EQ(copy.getParameterAsDouble(2, Index(1, 0)), 3.0);
    EXPECT_EQ(copy.getProperty("w", KivValue()).toDouble(), 2.0);
    EXPECT_EQ(written(copy), bytes);
    copy.setParentPO(&owner);
    // The lock that came from the stream works like one the block made itself.
    copy.lock();
    EXPECT_TRUE(copy.isLocked());
}

TEST(DeviceAbstractionTest, ABadStreamIsRefusedAndLeaksNothing) {
    OV4::registerTypedObjectCreators();
    DAParameter<int> five(5, "a", 0, 0, 0, 9, 0, 1, 1, "", "");
    DAParameter<float> floatLock(kLock, "lock", 4, 0, 0.f, 1.f, 0.f, 1, 1, "", "");
    DAParameter<unsigned int> lock = lockParameter();
    Bytes unknownCode = blockStream({&five, &lock});
    KivMemoryStream body(0);
    five.serialize(body);
    // Skips count, type, the 6 bytes of "EQ", the first id, its code and body, and the second id.
    // The body of `five` takes 62 bytes, which puts the second code at index 85.
    unknownCode[4 + 4 + 6 + 4 + 1 + body.getBytes().size() + 4] = 13;  // the second entry's code
    Bytes cutShort = blockStream({&five, &lock});
    // The full stream has 14 + 67 + 70 + 4 = 155 bytes, so the cut leaves 145, the offset named in
    // the error message.
    cutShort.resize(cutShort.size() - 10);  // inside the lock's values

    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
        // How many parameters the block still holds after the failure: entries read before the bad
        // one stay. The Float32 lock counts as well, since it is added under its id before its
        // type is refused.
        size_t keeps;
    };
    const Case cases[] = {
        {"repeated id", blockStream({&five, &five, &lock}), "Control not found. Control ID = 5", 1},
        {"code 13", unknownCode, "Unknown Kivnet type", 1},
        {"no lock", blockStream({&five}), "Stream read error", 1},
        {"FLOAT32 lock", blockStream({&five, &floatLock}), "Stream read error", 2},
        {"cut short", cutShort, "Stream read error at offset 145", 1},
    };
    for (auto const& c : cases) {
        Log log;
        Owner owner(log);
        DeviceAbstraction da(nullptr);
        da.setParentPO(&owner);
        EXPECT_EQ(messageOf([&] { readInto(da, c.bytes); }), c.message) << c.what;
        EXPECT_EQ(da.getParameterMap().size(), c.keeps) << c.what;
        // No lock parameter was taken, so the lock stays inert.
        da.lock();
        EXPECT_FALSE(da.isLocked()) << c.what;
        EXPECT_EQ(take(log), "") << c.what;
    }

    // A block that has its lock refuses a stream naming it again, and keeps its own.
    DeviceAbstractionInterface type(7, "unknown");
    DeviceAbstraction da(1, "EQ", type, nullptr);
    // This stream would be fine for a bare block; it fails here because the constructor has
    // already added a lock under that id.
    EXPECT_EQ(messageOf<BadDAParameterException>([&] { readInto(da, blockStream({&lock})); }),
              "Control not found. Control ID = 4294967295");
    EXPECT_EQ(da.getParameterMap().size(), 1u);
}

}  // namespace
