/*
 * Checks the process-wide registry that maps ids to control laws and names to ids. A table of
 * expected rows is compared with what startup registers, and a law that counts its deletions shows
 * when the registry frees what it owns. The registry is static, so the fixture empties it around
 * every case, and a case that needs the built-in laws calls startup itself. Further cases cover
 * failed lookups, replacement under an id, names moved between ids, a null law and refilling after
 * shutdown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Startup.h"
#include "model/laws/BadSVTypeException.h"
#include "model/laws/ControlLawFactory.h"
#include "model/laws/LogControlLaw.h"
#include "model/laws/TypeRange.h"

using namespace OV4;

namespace {

// A law that counts its deletions.
class CountedLaw : public ControlLaw<int> {
public:
    // The registry deletes the law, so the counter it points to has to live at least until the law
    // is replaced or the registry is shut down.
    explicit CountedLaw(int* deletions)
        : ControlLaw<int>(UnitsFormatter(), 0, 1, OutValue<int>(), OutValue<int>()), _deletions(deletions) {}
    ~CountedLaw() override { ++*_deletions; }

private:
    int* _deletions;
};

// Every case starts and ends with an empty registry, so no law outlives a case. The deletion
// counters are the fixture's: a law still registered when a case's body returns is deleted by the
// tear-down, after the body's own variables are gone.
class ControlLawFactoryTest : public ::testing::Test {
protected:
    // Laws left by anything that ran earlier in the same process are removed here, before the
    // case's body starts.
    ControlLawFactoryTest() { ControlLawFactory::shutdown(); }
    // A destructor's body runs before the members are destroyed, so laws deleted here can still
    // increment the two counters below.
    ~ControlLawFactoryTest() override { ControlLawFactory::shutdown(); }

    int firstDeleted = 0;
    int secondDeleted = 0;
};

// Takes a plain function pointer, so only lambdas without captures fit. Exceptions other than
// BadSVTypeException pass through and fail the test, and a lookup that succeeds gives "no
// failure".
std::string failureOf(void (*lookup)()) {
    try {
        lookup();
    } catch (BadSVTypeException const& e) {
        return e.what();
    }
    return "no failure";
}

// The KivValue is built from T itself, so it carries the type the law is expected to report, not
// just the same number.
template <class T>
KivValue full(bool upper) {
    return KivValue(upper ? TypeRange<T>::max() : TypeRange<T>::min());
}

std::vector<KivValue> floats(std::vector<float> const& numbers) {
    return std::vector<KivValue>(numbers.begin(), numbers.end());
}

// One expected built-in law. Empty enums also mean that areEnumsSet must be false, and the marks
// are compared in the order given.
struct Row {
    unsigned short id;
    const char* name;
    KivDataType code;
    KivValue min, max;
    std::vector<KivString> enums;
    std::vector<KivValue> marks;
    const char* format;
};

// The marks are not in ascending order, and sorting them here would break the comparison with the
// law's own list.
const std::vector<float> kGainMarks = {0, -50, 50, -20, 20, -10, 10};
const std::vector<float> kFrequencyMarks = {20, 1000, 5000, 20000, 100, 2000, 10000, 50, 500, 200};

std::vector<Row> builtInLaws() {
    const char* plain = ".6fZU[A]";
    // Casts and suffixes choose the KivValue type, so OnOff needs signed char limits and not plain
    // ints. The lowest LONG is written as -2147483647 - 1 because 2147483648 does not fit an int,
    // and its negation would have a wider type.
    return {
        {1500, "BYTE", KIV_BYTE, full<signed char>(false), full<signed char>(true), {}, {}, plain},
        {1501, "UBYTE", KIV_UBYTE, full<unsigned char>(false), full<unsigned char>(true), {}, {}, plain},
        {1502, "WORD", KIV_WORD, full<short>(false), full<short>(true), {}, {}, plain},
        {1503, "UWORD", KIV_UWORD, full<unsigned short>(false), full<unsigned short>(true), {}, {}, plain},
        {1504, "LONG", KIV_LONG, KivValue(-2147483647 - 1), KivValue(2147483647), {}, {}, plain},
        {1505, "ULONG", KIV_ULONG, KivValue(0u), KivValue(4294967295u), {}, {}, plain},
        {1506, "FLOAT32", KIV_FLOAT32, KivValue(-3.4e38f), KivValue(3.4e38f), {}, {}, plain},
        {1507, "FLOAT64", KIV_FLOAT64, KivValue(-1.7e308), KivValue(1.7e308), {}, {}, plain},
        {1508, "BLOCK", KIV_BLOCK, KivValue(KivBlock()), KivValue(KivBlock()), {}, {}, plain},
        {1509, "STRING", KIV_STRING, KivValue(KivString()), KivValue(KivString()), {}, {}, plain},
        {1510, "LONG64", KIV_LONG64, full<long long>(false), full<long long>(true), {}, {}, plain},
        {1511, "ULONG64", KIV_ULONG64, KivValue(0ull), KivValue(18446744073709551615ull), {}, {}, plain},
        {1512, "BIGBLOCK", KIV_BIGBLOCK, KivValue(KivBigBlock()), KivValue(KivBigBlock()), {}, {}, plain},
        {1513, "UNITS", KIV_UNITS, KivValue(KivUnits{0.0}), KivValue(KivUnits{0.0}), {}, {}, plain},
        {1514, "PERCENT", KIV_PERCENT, KivValue(KivPercent{0.0}), KivValue(KivPercent{0.0}), {}, {}, plain},
        {1515, "ERROR", KIV_ERROR, KivValue(KivError{0}), KivValue(KivError{0}), {}, {}, plain},
        {1600,
         "OnOff",
         KIV_BYTE,
         KivValue(static_cast<signed char>(0)),
         KivValue(static_cast<signed char>(1)),
         {"Off", "On"},
         {},
         plain},
        {1601,
         "FloatFrequency",
         KIV_FLOAT32,
         KivValue(0.0f),
         KivValue(96000.0f),
         {},
         floats(kFrequencyMarks),
         ".1fZU[A]"},
        {1604, "Time", KIV_FLOAT32, KivValue(0.0f), KivValue(3.4e38f), {}, {}, ".6fZU[A]"},
        {1606,
         "LinearGain",
         KIV_FLOAT32,
         KivValue(-200.0f),
         KivValue(200.0f),
         {},
         floats(kGainMarks),
         ".1fU[A]"},
        {1610, "LinearPercent", KIV_FLOAT32, KivValue(-3.4e38f), KivValue(3.4e38f), {}, {}, ".1fZU[A]"},
        {1611,
         "LinearFloatFrequency",
         KIV_FLOAT32,
         KivValue(0.0f),
         KivValue(96000.0f),
         {},
         floats(kFrequencyMarks),
         ".1fZU[A]"},
        {1612,
         "LineardBu",
         KIV_FLOAT32,
         KivValue(-1000.0f),
         KivValue(1000.0f),
         {},
         floats(kGainMarks),
         ".1fU[A]"},
    };
}

}  // namespace

TEST_F(ControlLawFactoryTest, BeforeStartupEveryLookupFailsNamingWhatWasAsked) {
    // The message repeats the key that was asked for: the number for a lookup by id, the text for
    // a lookup by name.
    EXPECT_EQ(failureOf([] { ControlLawFactory::getControlLaw(1500); }), "SV type missmatch. SV id = 1500");
    EXPECT_EQ(failureOf([] { ControlLawFactory::getSVClassID("BYTE"); }),
              "SV type missmatch. SV className = BYTE");
    EXPECT_EQ(failureOf([] { ControlLawFactory::getControlLaw(KivString("BYTE")); }),
              "SV type missmatch. SV className = BYTE");
    // Callers may also catch the failure as SVException or as OV4Exception. The ids tried are the
    // two ends of the unsigned short range.
    EXPECT_THROW(ControlLawFactory::getControlLaw(0), SVException);
    EXPECT_THROW(ControlLawFactory::getControlLaw(65535), OV4Exception);
}

TEST_F(ControlLawFactoryTest, StartupRegistersTheTwentyThreeBuiltInLawsAsListed) {
    ControlLawFactory::startup();
    const std::vector<Row> rows = builtInLaws();
    // There are 16 laws from 1500 to 1515 and 7 from 1600 upwards, 23 in all. Equal sizes rule out
    // extra entries that the loop below would not notice.
    EXPECT_EQ(ControlLawFactory::getIDMap().size(), rows.size());
    EXPECT_EQ(ControlLawFactory::getNameMap().size(), rows.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // ASSERT stops the test at a wrong id or a null law, because the checks that follow use
        // the law's pointer.
        ASSERT_EQ(ControlLawFactory::getSVClassID(row.name), row.id);
        ControlLawBase* law = ControlLawFactory::getControlLaw(row.id);
        ASSERT_NE(law, nullptr);
        // Lookup by name and lookup by id have to give the same object, not merely equal laws.
        EXPECT_EQ(ControlLawFactory::getControlLaw(KivString(row.name)), law);
        EXPECT_EQ(law->getKivDataType(), row.code);
        EXPECT_TRUE(law->getMinAsKivValue() == row.min);
        EXPECT_TRUE(law->getMaxAsKivValue() == row.max);
        EXPECT_EQ(law->areEnumsSet(), !row.enums.empty());
        EXPECT_EQ(law->getEnums(), row.enums);
        EXPECT_TRUE(law->getSuggestedScaleMarks() == row.marks);
        EXPECT_EQ(law->getFormat().toString(), row.format);
        // A slope of 1 and an offset of 0 leave values unscaled, and no built-in law sets separate
        // output limits.
        EXPECT_EQ(law->getM(), 1.0);
        EXPECT_EQ(law->getC(), 0.0);
        EXPECT_FALSE(law->hasMinOut());
        EXPECT_FALSE(law->hasMaxOut());
        // Only 1601 is logarithmic. 1611 has the same range, marks and format, so this check is
        // what tells the two apart.
        EXPECT_EQ(dynamic_cast<LogControlLaw<float>*>(law) != nullptr, row.id == 1601);
    }
}

TEST_F(ControlLawFactoryTest, BuiltInLawsShowTheirUnits) {
    ControlLawFactory::startup();
    // toString and fromString take the law's own value type, so the base pointer is cast first. A
    // law registered with another type would give null and stop the test.
    auto* gain = dynamic_cast<ControlLaw<float>*>(ControlLawFactory::getControlLaw(1606));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->toString(0.0f, -200.0f, 200.0f, false, false, gain->getFormat()), "0.0dB");
    auto* frequency = dynamic_cast<ControlLaw<float>*>(ControlLawFactory::getControlLaw("FloatFrequency"));
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(frequency->toString(1500.0f, 0.0f, 96000.0f, false, false, frequency->getFormat()), "1.5kHz");
    // The position is logarithmic: ln(1000/20) / ln(20000/20) = 3.912 / 6.908 = 0.566323. A linear
    // law would give about 0.049.
    EXPECT_NEAR(frequency->toNormalized(1000.0f, 20.0f, 20000.0f), 0.566323, 1e-6);
    auto* time = dynamic_cast<ControlLaw<float>*>(ControlLawFactory::getControlLaw("Time"));
    ASSERT_NE(time, nullptr);
    // Values are held in seconds, so the "ms" in the text scales 20 down to 0.02.
    EXPECT_EQ(time->fromString("20 ms"), 0.02f);
    auto* onOff = dynamic_cast<ControlLaw<signed char>*>(ControlLawFactory::getControlLaw("OnOff"));
    ASSERT_NE(onOff, nullptr);
    EXPECT_EQ(onOff->toString(1, 0, 1, false, false, onOff->getFormat()), "On");
}

TEST_F(ControlLawFactoryTest, GapsAndInexactNamesAreNotRegistered) {
    ControlLawFactory::startup();
    // The first six ids are gaps between the built-in laws; 1516, 1499 and 1613 lie just outside
    // the two blocks.
    for (unsigned short id : {1602, 1603, 1605, 1607, 1608, 1609, 1516, 1499, 1613})
        EXPECT_THROW(ControlLawFactory::getControlLaw(id), BadSVTypeException) << id;
    // Names have to match exactly: case counts, spaces are not trimmed, and the empty name finds
    // nothing.
    for (const char* name : {"lineargain", "LinearGain ", " LinearGain", "LINEARGAIN", ""}) {
        EXPECT_THROW(ControlLawFactory::getSVClassID(name), BadSVTypeException) << '"' << name << '"';
        EXPECT_THROW(ControlLawFactory::getControlLaw(KivString(name)), BadSVTypeException) << name;
    }
    EXPECT_EQ(failureOf([] { ControlLawFactory::getSVClassID("LinearGain "); }),
              "SV type missmatch. SV className = LinearGain ");
    EXPECT_EQ(failureOf([] { ControlLawFactory::getControlLaw(1602); }), "SV type missmatch. SV id = 1602");
}

TEST_F(ControlLawFactoryTest, RegisteringUnderAnIdReplacesAndDeletesTheLawHeldThere) {
    auto* first = new CountedLaw(&firstDeleted);
    ControlLawFactory::addControlLaw(1606, first, "LinearGain");
    // Adding the same pointer again must not delete it, or the registry would be left holding a
    // freed law.
    ControlLawFactory::addControlLaw(1606, first);
    EXPECT_EQ(firstDeleted, 0);
    EXPECT_EQ(ControlLawFactory::getControlLaw(1606), first);

    auto* second = new CountedLaw(&secondDeleted);
    // No name is given this time. The name leads to the id and not to the law, so "LinearGain"
    // still resolves to 1606 and finds the replacement.
    ControlLawFactory::addControlLaw(1606, second);
    EXPECT_EQ(firstDeleted, 1);
    EXPECT_EQ(ControlLawFactory::getControlLaw("LinearGain"), second);
    ControlLawFactory::shutdown();
    // The first law left the registry when it was replaced, so shutdown deletes only the second
    // and neither is deleted twice.
    EXPECT_EQ(firstDeleted, 1);
    EXPECT_EQ(secondDeleted, 1);
}

TEST_F(ControlLawFactoryTest, ASecondStartupReplacesEveryBuiltInLaw) {
    // The replaced laws are freed at once: the leak checker would report them otherwise.
    ControlLawFactory::startup();
    ControlLawFactory::startup();
    // The second run overwrites the same ids and names, so both maps stay at 23 entries. Pointers
    // fetched before it would be dangling afterwards.
    EXPECT_EQ(ControlLawFactory::getIDMap().size(), 23u);
    EXPECT_EQ(ControlLawFactory::getNameMap().size(), 23u);
    EXPECT_EQ(ControlLawFactory::getControlLaw("LinearGain"), ControlLawFactory::getControlLaw(1606));
}

TEST_F(ControlLawFactoryTest, ANameMovedToAnotherIdLeavesTheOldLawInPlace) {
    ControlLawFactory::startup();
    ControlLawBase* gain = ControlLawFactory::getControlLaw(1606);
    // This does two things: it replaces the law held at 1612 and points the name "LinearGain"
    // there. The old gain law stays registered but can now be found only by its id, 1606.
    ControlLawFactory::addControlLaw(1612, new CountedLaw(&firstDeleted), "LinearGain");
    EXPECT_EQ(ControlLawFactory::getSVClassID("LinearGain"), 1612);
    EXPECT_EQ(ControlLawFactory::getControlLaw(1606), gain);
    // "LineardBu" also still leads to 1612, so two names now share the counted law.
    EXPECT_EQ(ControlLawFactory::getSVClassID("LineardBu"), 1612);
    EXPECT_EQ(ControlLawFactory::getControlLaw("LineardBu"), ControlLawFactory::getControlLaw("LinearGain"));
}

TEST_F(ControlLawFactoryTest, ANullLawIsStoredAndFoundAsNull) {
    ControlLawFactory::addControlLaw(42, nullptr, "Nothing");
    // A null result means that the id is registered with no law, whereas an unknown id throws. Not
    // throwing is therefore no proof of a usable pointer.
    EXPECT_EQ(ControlLawFactory::getControlLaw(42), nullptr);
    EXPECT_EQ(ControlLawFactory::getControlLaw("Nothing"), nullptr);
}

TEST_F(ControlLawFactoryTest, ShutdownEmptiesTheRegistryAndStartupRefillsIt) {
    // The library-wide startup and shutdown fill and empty this registry too. The later call goes
    // to the factory's own startup, which shows that it can be refilled after a shutdown.
    OV4::startup();
    EXPECT_EQ(ControlLawFactory::getIDMap().size(), 23u);
    OV4::shutdown();
    EXPECT_TRUE(ControlLawFactory::getIDMap().empty());
    EXPECT_TRUE(ControlLawFactory::getNameMap().empty());
    EXPECT_THROW(ControlLawFactory::getControlLaw(1606), BadSVTypeException);
    EXPECT_THROW(ControlLawFactory::getSVClassID("LinearGain"), BadSVTypeException);
    ControlLawFactory::startup();
    EXPECT_EQ(ControlLawFactory::getIDMap().size(), 23u);
    EXPECT_EQ(ControlLawFactory::getNameMap().size(), 23u);
}
